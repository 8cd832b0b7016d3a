#include "platform/lm/GeneratedContent.h"

namespace marovelle {

GeneratedContent::GeneratedContent(const QList<QPair<QString, QJsonValue>>& properties, std::optional<QString> id,
                                   Uniquing uniquing)
    : m_id(std::move(id)) {
    for (const auto& [name, value] : properties) {
        if (uniquing == Uniquing::keepFirst && m_properties.contains(name))
            continue;
        m_properties.insert(name, value);
    }
}

GeneratedContent GeneratedContent::fromJson(const QJsonObject& properties, std::optional<QString> id) {
    GeneratedContent c;
    c.m_properties = properties;
    c.m_id = std::move(id);
    return c;
}

std::expected<QString, LanguageModelError> GeneratedContent::value(const QString& property) const {
    const QJsonValue v = m_properties.value(property);
    if (!v.isString())
        return std::unexpected(LanguageModelError::decodingFailure);
    return v.toString();
}

}  // namespace marovelle
