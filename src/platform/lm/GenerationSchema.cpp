#include "platform/lm/GenerationSchema.h"

#include <QJsonArray>

namespace marovelle {

QJsonObject GenerationSchema::jsonSchema() const {
    QJsonObject props;
    QJsonArray required;
    for (const Property& p : properties) {
        QJsonObject one{{QStringLiteral("type"), p.type}, {QStringLiteral("description"), p.description}};
        if (!p.guides.isEmpty())
            one.insert(QStringLiteral("guides"), QJsonArray::fromStringList(p.guides));
        props.insert(p.name, one);
        required.append(p.name);
    }
    QJsonObject schema{{QStringLiteral("type"), QStringLiteral("object")},
                       {QStringLiteral("title"), type},
                       {QStringLiteral("properties"), props},
                       {QStringLiteral("required"), required}};
    if (description)
        schema.insert(QStringLiteral("description"), *description);
    return schema;
}

}  // namespace marovelle
