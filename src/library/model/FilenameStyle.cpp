#include "library/model/FilenameStyle.h"

namespace marovelle {

QString FilenameStyle::rawValue() const {
    switch (value) {
    case title: return QStringLiteral("title");
    case artistTitle: return QStringLiteral("artistTitle");
    }
    return {};
}

std::optional<FilenameStyle> FilenameStyle::fromRaw(const QString& raw) {
    for (FilenameStyle s : all()) {
        if (s.rawValue() == raw)
            return s;
    }
    return std::nullopt;
}

}  // namespace marovelle
