#pragma once

#include <QJsonValue>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace marovelle {

// Texts by language code ("de", "en", ...).
using AddInTextTable = std::map<QString, QString>;

// The texts an add-in brings for the discovery view (the manifest's "discovery").
struct AddInDiscoveryPresentation {
    AddInTextTable placeholders;
    AddInTextTable notices;
    std::vector<QString> examples;
    std::optional<AddInTextTable> livePlaceholders;
    std::optional<AddInTextTable> liveLabels;

    static AddInDiscoveryPresentation fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    // 1 to 10 placeholders, at most 10 notices and 6 examples; every text 1 to 300
    // characters without NUL.
    bool isValid() const;

    bool operator==(const AddInDiscoveryPresentation&) const = default;
};

// The one text to show from a table: the interface language's, else English, else the
// smallest text; empty for an empty table.
QString presentationText(const AddInTextTable& table);
// The same for a given first preferred language ("de-CH", "fr-FR", ...).
QString presentationText(const AddInTextTable& table, const QString& preferredLanguage);

}  // namespace marovelle
