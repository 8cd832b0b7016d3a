#include "library/addins/LinkExtraction.h"

#include <QRegularExpression>

#include <algorithm>

namespace marovelle {

std::vector<QString> extractLinks(const QString& text) {
    static const QRegularExpression linkPattern(QStringLiteral("https?://[^\\s\"'<>]+"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    std::vector<QString> links;
    auto matches = linkPattern.globalMatch(text);
    while (matches.hasNext()) {
        QString link = matches.next().captured(0);
        while (!link.isEmpty() && (link.endsWith(u',') || link.endsWith(u'.') || link.endsWith(u';') ||
                                   link.endsWith(u')')))
            link.chop(1);
        if (std::find(links.begin(), links.end(), link) == links.end())
            links.push_back(link);
    }
    return links;
}

}  // namespace marovelle
