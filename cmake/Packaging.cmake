# The Debian package (cpack -G DEB, or the "package" target): what `cmake --install` puts under /usr, the
# copyright and changelog Debian asks for, and the run-time dependencies the program finds only as it runs
# (the QML modules, the platform plugins, the icon font, the sound theme, the services it talks to).

set(VARNEL_MAINTAINER "The Varnel developers <varnel@example.org>"
    CACHE STRING "Maintainer of the Debian package: name <address>")
set(VARNEL_HOMEPAGE "https://varnel.example.org/" CACHE STRING "Home page named by the package and its metadata")

# Debian's changelog and copyright, in /usr/share/doc/varnel; the changelog compressed without a time
# stamp, so that builds are reproducible.
set(varnel_docs ${PROJECT_BINARY_DIR}/package)
configure_file(${PROJECT_SOURCE_DIR}/data/package/copyright ${varnel_docs}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/data/package/changelog ${varnel_docs}/changelog @ONLY)
add_custom_command(OUTPUT ${varnel_docs}/changelog.gz
                   COMMAND gzip -9nc ${varnel_docs}/changelog > ${varnel_docs}/changelog.gz
                   DEPENDS ${varnel_docs}/changelog VERBATIM)
add_custom_target(varnel_changelog ALL DEPENDS ${varnel_docs}/changelog.gz)
install(FILES ${varnel_docs}/copyright ${varnel_docs}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Varnel developers")
set(CPACK_PACKAGE_CONTACT "${VARNEL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lock the screen when you walk away from your computer")
# Lines of at most 79 characters, as Debian asks; CPack indents them for the control file.
set(CPACK_PACKAGE_DESCRIPTION
    "Varnel keeps up to three of your own phones, watches, earbuds or tablets
connected over Bluetooth LE, reads their signal strength every second and
judges each one near or far. When a device that was near has stayed far for
the current location's delay, it locks the screen through systemd-logind.
It never unlocks it.

Only Apple devices (iPhone, Apple Watch, AirPods, iPad) can be watched:
Varnel recognises a device by the data Apple devices put in their Bluetooth
announcements, which other phones and watches do not send.

It lives in the system tray, with locations (presets of distance and delay),
a pause, a low-power mode, a lock when Bluetooth is switched off, and an
activity log.")
# The package installs under /usr whatever prefix the build tree was configured with. The install runs
# with that prefix (into a staging folder), so the paths written into the unit and the menu entry are
# the package's.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VARNEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VARNEL_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The shared libraries the program and the views' library link, with their versions (dpkg-shlibdeps)...
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# ...and what they load or talk to only as they run: BlueZ and logind on the system bus; systemd's user
# manager on the session bus (start at login), which is that bus only with dbus-user-session; the QML
# modules the views import; Qt's X11 platform plugin; the font the symbols are drawn from; the sounds.
set(varnel_depends
    bluez
    "default-logind | logind"
    dbus-user-session
    qml6-module-qtqml
    qml6-module-qtqml-workerscript
    qml6-module-qtquick
    qml6-module-qtquick-templates
    qml6-module-qtquick-controls
    qml6-module-qtquick-layouts
    qml6-module-qtquick-shapes
    qml6-module-qtquick-window
    qml6-module-qtqml-models
    qt6-qpa-plugins
    fonts-material-design-icons-iconfont
    libcanberra0
    sound-theme-freedesktop)
list(JOIN varnel_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Battery and power saving, for the automatic low-power mode, when present.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "upower")
# fonts-inter: the font of the screenshot mode's images.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "power-profiles-daemon, fonts-inter")

include(CPack)
