#include "library/settings/StoredValue.h"

#include <cmath>

namespace marovelle::stored {

QSettings userDefaults() { return QSettings(QStringLiteral("Marovelle"), QStringLiteral("Marovelle")); }

std::optional<bool> boolean(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString();
        if (t == QLatin1StringView("true"))
            return true;
        if (t == QLatin1StringView("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<double> number(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        return ok ? std::optional<double>(d) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<qint64> integer(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.2e18)
            return qint64(d);
        return std::nullopt;
    }
    case QMetaType::QString: {
        bool ok = false;
        const qint64 i = v.toString().toLongLong(&ok);
        return ok ? std::optional<qint64>(i) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QString> text(const QVariant& v) {
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(u',');
    return std::nullopt;
}

std::optional<QStringList> texts(const QVariant& v) {
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    if (v.typeId() == QMetaType::QString)  // a list of one comes back as its only text
        return v.toString().isEmpty() ? QStringList() : QStringList{v.toString()};
    if (v.typeId() == QMetaType::QVariantList) {
        QStringList out;
        for (const QVariant& e : v.toList()) {
            if (e.typeId() != QMetaType::QString)
                return std::nullopt;
            out.push_back(e.toString());
        }
        return out;
    }
    return std::nullopt;
}

}  // namespace marovelle::stored
