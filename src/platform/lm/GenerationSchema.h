#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace marovelle {

// The shape of a value the model is asked to generate: named properties with a type and a
// description the model reads. Included in the prompt when the caller asks for it.
struct GenerationSchema {
    struct Property {
        QString name;
        QString description;
        QString type;        // JSON schema type name, e.g. "string"
        QStringList guides;  // extra constraints; empty for free text
        bool operator==(const Property&) const = default;
    };

    QString type;                        // name of the generated value's type
    std::optional<QString> description;  // of the type itself
    QList<Property> properties;

    // JSON schema form: {"type":"object","title":…,"properties":{…},"required":[…]}.
    QJsonObject jsonSchema() const;
    bool operator==(const GenerationSchema&) const = default;
};

}  // namespace marovelle
