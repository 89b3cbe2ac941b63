#include "bluetooth/bluez/BluezValues.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include <QDBusArgument>
#include <QDBusVariant>
#include <QUuid>

namespace varnel::bluez {
namespace {

constexpr std::uint16_t appleCompany = 0x004C;

} // namespace

std::optional<std::string> normalAddress(std::string_view address) {
    // Six pairs of digits and five colons make 17 characters; the colons stand at indexes 2, 5, 8,
    // 11 and 14, where i % 3 is 2.
    if (address.size() != 17) return std::nullopt;
    std::string upper(address);
    for (std::size_t i = 0; i < upper.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(upper[i]);
        if (i % 3 == 2) {
            if (c != ':') return std::nullopt;
        } else {
            if (!std::isxdigit(c)) return std::nullopt;
            upper[i] = char(std::toupper(c));
        }
    }
    return upper;
}

std::optional<Uuid> peripheralIdentifier(std::string_view address) {
    auto upper = normalAddress(address);
    if (!upper) return std::nullopt;
    static const QUuid ns{QAnyStringView(identifierNamespace)};
    // The hash runs over the upper-case text. Changing that form, or the namespace, would give
    // known devices new identifiers.
    const QByteArray id = QUuid::createUuidV5(ns, QByteArray::fromStdString(*upper)).toRfc4122();
    Uuid u;
    std::copy(id.begin(), id.end(), u.bytes.begin());
    return u;
}

std::optional<int> rssiValue(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<short>()) return std::nullopt;
    return int(value.value<short>());
}

std::optional<bool> boolValue(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<bool>()) return std::nullopt;
    return value.toBool();
}

std::optional<std::string> stringValue(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<QString>()) return std::nullopt;
    return value.toString().toStdString();
}

std::optional<Bytes> manufacturerData(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<QDBusArgument>()) return std::nullopt;
    const auto arg = value.value<QDBusArgument>();
    if (arg.currentSignature() != QLatin1String("a{qv}")) return std::nullopt;
    std::vector<std::pair<std::uint16_t, QByteArray>> records;
    arg.beginMap();
    while (!arg.atEnd()) {
        ushort company = 0;
        QDBusVariant data;
        arg.beginMapEntry();
        arg >> company >> data;
        arg.endMapEntry();
        const QVariant bytes = data.variant();
        if (bytes.metaType() == QMetaType::fromType<QByteArray>()) records.emplace_back(company, bytes.toByteArray());
    }
    arg.endMap();
    if (records.empty()) return std::nullopt;
    auto chosen = records.front();
    for (const auto& record : records)
        if (record.first == appleCompany) chosen = record;
    Bytes out{std::uint8_t(chosen.first & 0xFF), std::uint8_t(chosen.first >> 8)};
    out.insert(out.end(), chosen.second.begin(), chosen.second.end());
    return out;
}

std::optional<int> adapterIndex(const QString& adapterPath) {
    const QString name = adapterPath.section(QLatin1Char('/'), -1);
    if (!name.startsWith(QLatin1String("hci")) || name.size() < 4) return std::nullopt;
    bool ok = false;
    const int index = name.mid(3).toInt(&ok);
    // toInt would also take a sign, so the first character must be a digit: "hci3" gives 3,
    // "hci+3" nothing.
    if (!ok || index < 0 || !name.mid(3).front().isDigit()) return std::nullopt;
    return index;
}

} // namespace varnel::bluez
