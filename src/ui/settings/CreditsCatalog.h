#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

namespace marovelle {

// The licence notices of the third-party software the program ships with, as the
// "ThirdPartyNotices.json" resource in "Legal" lists them.
struct CreditsCatalog {
    struct Notice {
        QString name;
        std::optional<QString> version;
        QString license;
        std::optional<QUrl> url;
        QString text;  // the notice itself; may be empty

        static Notice fromJson(const QJsonValue& v);
        QJsonValue toJson() const;
        bool operator==(const Notice&) const = default;
    };

    std::vector<Notice> notices;

    static CreditsCatalog fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const CreditsCatalog&) const = default;

    // The catalogue from the first of `folders` that holds "ThirdPartyNotices.json";
    // none when no folder has it or it cannot be read or decoded.
    static std::optional<CreditsCatalog> load(const QStringList& folders);
    // Where the program's own copy lies.
    static QStringList defaultFolders();
};

}  // namespace marovelle
