#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <expected>
#include <optional>

#include "platform/lm/LanguageModelError.h"

namespace marovelle {

// A structured answer of the model: named property values, as the schema asked for them.
class GeneratedContent {
public:
    enum class Uniquing { keepFirst, keepLast };

    GeneratedContent() = default;
    // Repeated names keep the first or the last value.
    GeneratedContent(const QList<QPair<QString, QJsonValue>>& properties, std::optional<QString> id = std::nullopt,
                     Uniquing uniquing = Uniquing::keepLast);
    static GeneratedContent fromJson(const QJsonObject& properties, std::optional<QString> id = std::nullopt);

    // The text of one property; a missing property or another type is a decoding failure.
    std::expected<QString, LanguageModelError> value(const QString& property) const;

    const QJsonObject& properties() const { return m_properties; }
    const std::optional<QString>& id() const { return m_id; }
    bool operator==(const GeneratedContent&) const = default;

private:
    QJsonObject m_properties;
    std::optional<QString> m_id;
};

}  // namespace marovelle
