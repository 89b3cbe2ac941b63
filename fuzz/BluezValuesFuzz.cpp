// The advertisement values BlueZ sends: Name, RSSI and ManufacturerData, in whatever D-Bus type they come.
// The fuzz bytes build one value: the first byte picks its type (every basic type, arrays, dictionaries
// of several signatures, structures, nested variants), the rest is its payload. The value travels over a
// real D-Bus connection inside this process (a private peer-to-peer server), so it arrives exactly as the
// adapter sees it, a compound one as a QDBusArgument to read, and each reader takes or refuses it.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServer>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include "bluetooth/bluez/BluezValues.h"

namespace {

using namespace varnel;

// Reads the fuzz bytes front to back; past the end everything is zero.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    template <typename T> T number() {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) v = (v << 8) | byte();
        return T(v);
    }
    QByteArray take(std::size_t most) {
        std::size_t n = std::min<std::size_t>(byte() % (most + 1), size_ - std::min(at_, size_));
        QByteArray out(reinterpret_cast<const char*>(data_ + at_), qsizetype(n));
        at_ += n;
        return out;
    }
    QString text() { return QString::fromUtf8(take(64)); }
    bool left() const { return at_ < size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

QVariant value(Reader& in, int depth);

// a{KV} with keys of one D-Bus type and values of type V (a variant holding anything for QDBusVariant).
template <typename Key, typename Value> QVariant map(Reader& in, int depth) {
    QDBusArgument arg;
    arg.beginMap(QMetaType::fromType<Key>(), QMetaType::fromType<Value>());
    for (int n = in.byte() % 4; n > 0; --n) {
        arg.beginMapEntry();
        if constexpr (std::is_same_v<Key, QString>) arg << in.text();
        else arg << in.number<Key>();
        if constexpr (std::is_same_v<Value, QDBusVariant>) arg << QDBusVariant(value(in, depth + 1));
        else if constexpr (std::is_same_v<Value, QByteArray>) arg << in.take(32);
        else arg << in.number<Value>();
        arg.endMapEntry();
    }
    arg.endMap();
    return QVariant::fromValue(arg);
}

// One value of the type the next byte picks. Compound values nest at most a few levels.
QVariant value(Reader& in, int depth) {
    const int kind = in.byte() % (depth < 3 ? 22 : 12);
    switch (kind) {
    case 0: return QVariant::fromValue(bool(in.byte() & 1));
    case 1: return QVariant::fromValue(in.number<uchar>());
    case 2: return QVariant::fromValue(in.number<short>());
    case 3: return QVariant::fromValue(in.number<ushort>());
    case 4: return QVariant::fromValue(in.number<int>());
    case 5: return QVariant::fromValue(in.number<uint>());
    case 6: return QVariant::fromValue(in.number<qlonglong>());
    case 7: return QVariant::fromValue(in.number<qulonglong>());
    case 8: return QVariant::fromValue(double(in.number<qint64>()) / 65536.0);
    case 9: return QVariant::fromValue(in.text());
    case 10: {
        // Only well-formed paths and signatures can be sent: build them from the bytes' choices.
        QString path = QStringLiteral("/org/bluez");
        for (int n = in.byte() % 3; n > 0; --n) path += QStringLiteral("/hci") + QString::number(in.byte());
        return QVariant::fromValue(QDBusObjectPath(path));
    }
    case 11: {
        // (An empty signature in a variant makes libdbus's writer fail on the sending side.)
        static const char* const signatures[] = {"n", "a{qv}", "ay", "s", "(qv)"};
        return QVariant::fromValue(QDBusSignature(QLatin1String(signatures[in.byte() % 5])));
    }
    case 12: return QVariant::fromValue(in.take(64));
    case 13: {
        QStringList list;
        for (int n = in.byte() % 4; n > 0; --n) list << in.text();
        return QVariant::fromValue(list);
    }
    case 14: return map<ushort, QDBusVariant>(in, depth); // what BlueZ sends for ManufacturerData
    case 15: return map<ushort, QDBusVariant>(in, depth);
    case 16: return map<QString, QDBusVariant>(in, depth);
    case 17: return map<ushort, QByteArray>(in, depth);
    case 18: return map<uint, QDBusVariant>(in, depth);
    case 19: return map<short, int>(in, depth);
    case 20: return QVariant::fromValue(QDBusVariant(value(in, depth + 1)));
    default: {
        QDBusArgument arg;
        arg.beginStructure();
        arg << in.number<ushort>() << QDBusVariant(value(in, depth + 1));
        arg.endStructure();
        return QVariant::fromValue(arg);
    }
    }
}

// A private bus of two connections in this process: values sent on one arrive on the other.
class Loopback : public QObject {
    Q_OBJECT
public:
    Loopback() : server_(QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("bus"))) {
        connect(&server_, &QDBusServer::newConnection, this, [this](const QDBusConnection& c) {
            receiving_ = std::make_unique<QDBusConnection>(c);
            receiving_->connect(QString(), QStringLiteral("/fuzz"), QStringLiteral("org.varnel.Fuzz"),
                                QStringLiteral("Value"), this, SLOT(arrived(QDBusMessage)));
        });
        sending_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToPeer(server_.address(), QStringLiteral("fuzz")));
        while (!receiving_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }

    // The value as it comes off the bus, wrapped in a variant like a property value; nothing when it
    // could not be sent.
    std::optional<QVariant> travel(const QVariant& v) {
        auto message = QDBusMessage::createSignal(QStringLiteral("/fuzz"), QStringLiteral("org.varnel.Fuzz"),
                                                  QStringLiteral("Value"));
        message << QVariant::fromValue(QDBusVariant(v));
        arrived_.reset();
        if (!sending_->send(message)) return std::nullopt;
        const QDeadlineTimer deadline(5000);
        while (!arrived_ && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!arrived_) std::abort(); // sent but never delivered
        return arrived_;
    }

private slots:
    void arrived(const QDBusMessage& message) {
        const auto args = message.arguments();
        arrived_ = args.isEmpty() ? QVariant() : args.front().value<QDBusVariant>().variant();
    }

private:
    QTemporaryDir dir_;
    QDBusServer server_;
    std::unique_ptr<QDBusConnection> sending_, receiving_;
    std::optional<QVariant> arrived_;
};

Loopback* loopback = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    // Qt warns about every value it refuses to send; the fuzz log needs none of them.
    qSetMessagePattern(QString());
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static Loopback bus;
    loopback = &bus;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    const auto received = loopback->travel(value(in, 0));
    if (!received) return 0;
    const auto rssi = bluez::rssiValue(*received);
    const auto name = bluez::stringValue(*received);
    const auto manufacturer = bluez::manufacturerData(*received);
    bluez::boolValue(*received);
    // Each reader takes only its own type.
    if ((rssi && received->metaType() != QMetaType::fromType<short>()) ||
        (name && received->metaType() != QMetaType::fromType<QString>()) ||
        (manufacturer && manufacturer->size() < 2))
        std::abort();
    return 0;
}

#include "BluezValuesFuzz.moc"
