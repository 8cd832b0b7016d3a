#include "audio/sets/SetMarker.h"

#include <QTextBoundaryFinder>

#include "audio/sets/InternetDate.h"
#include "library/model/Coding.h"

namespace marovelle {

QString SetMarker::normalizedNote(const QString& text) {
    QString note = text;
    note.replace(u'\n', u' ');
    note = note.trimmed();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, note);
    qsizetype count = 0;
    while (graphemes.toNextBoundary() != -1) {
        if (++count == noteLimit)
            return note.left(graphemes.position());
    }
    return note;
}

SetMarker SetMarker::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {r.required<QUuid>(QLatin1StringView("id")), r.required<QUuid>(QLatin1StringView("recording")),
            r.required<double>(QLatin1StringView("offset")), r.required<QString>(QLatin1StringView("note")),
            r.requiredWith(QLatin1StringView("created"), InternetDate::decode)};
}

QJsonValue SetMarker::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("id"), id)
        .put(QLatin1StringView("recording"), recording)
        .put(QLatin1StringView("offset"), offset)
        .put(QLatin1StringView("note"), note)
        .putRaw(QLatin1StringView("created"), InternetDate::encode(created));
    return w;
}

}  // namespace marovelle
