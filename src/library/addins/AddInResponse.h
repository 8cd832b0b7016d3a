#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>
#include <vector>

#include "library/addins/AddInFailure.h"

namespace marovelle {

// An add-in's answer to an import request ("response.json").
struct AddInResponse {
    struct File {
        QString path;  // relative to the request's output folder
        std::optional<QString> sourceURL;

        static File fromJson(const QJsonValue& v);
        QJsonValue toJson() const;

        bool operator==(const File&) const = default;
    };

    // A delivered file the application accepted: its resolved location and its link.
    struct AcceptedFile {
        QString location;
        std::optional<QString> sourceURL;

        bool operator==(const AcceptedFile&) const = default;
    };

    static constexpr qint64 maxFileBytes = 1073741824;   // 1 GiB
    static constexpr qint64 maxTotalBytes = 4294967296;  // 4 GiB
    static constexpr qsizetype maxPathCharacters = 1024;

    qint64 apiVersion = 1;
    QUuid requestID;
    std::vector<File> files;

    static AddInResponse fromJson(const QJsonValue& v);
    QJsonValue toJson() const;

    // The delivered files, in order, when every one of them is a plain local audio file
    // inside `outputFolder`; otherwise the first refusal (or the file system's error).
    std::expected<std::vector<AcceptedFile>, AddInFailure> acceptedFiles(const QString& outputFolder,
                                                                         const QUuid& expectedRequestID) const;

    bool operator==(const AddInResponse&) const = default;
};

}  // namespace marovelle
