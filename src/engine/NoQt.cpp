// The engine is plain C++: it must build without the views' toolkit and without D-Bus.
#if defined(QT_CORE_LIB) || defined(QT_DBUS_LIB) || defined(QT_GUI_LIB)
#error "varnel_core must not link Qt"
#endif
