#include "ui/kit/tracktable/TrackListMenu.h"

#include <QRegularExpression>
#include <QVariantMap>

#include "library/playlists/TrackSignals.h"
#include "text/TextLookup.h"

namespace marovelle {

namespace {

using Item = TrackListMenu::Item;

Item separator() { return {Item::Kind::separator, {}, {}, false, {}, {}, {}}; }

}  // namespace

std::vector<Item> TrackListMenu::build(const Inputs& in) {
    std::vector<Item> items;
    const QString id = in.id.toString(QUuid::WithoutBraces);
    if (in.preview || in.remotePreview) {
        items.push_back({Item::Kind::item,
                         in.remotePreview ? localizedText(QStringLiteral("Privat vorhören / stoppen"))
                                          : localizedText(QStringLiteral("Im Kopfhörer vorhören / pausieren")),
                         QStringLiteral("headphones"), false, QStringLiteral("preview"), {id}, {}});
        items.push_back(separator());
    }
    if (in.activate) {
        items.push_back({Item::Kind::item,
                         in.engine ? localizedText(QStringLiteral("Aufs freie Deck laden"))
                                   : localizedText(QStringLiteral("Abspielen")),
                         {}, false, QStringLiteral("activate"), {id}, {}});
        items.push_back(separator());
    }
    if (in.actions)
        for (const TrackRowAction& action : *in.actions)
            items.push_back({Item::Kind::item, action.help, action.systemImage.value_or(QString()), false,
                             QStringLiteral("action"), {action.id, id}, {}});
    if (in.rate && in.job) {
        const std::optional<int> rating = in.job->rating;
        items.push_back(separator());
        Item parent{Item::Kind::submenu, {}, {}, false, {}, {}, {}};
        if (rating) {
            parent.title = localizedText(QStringLiteral("Bewertung: {0}"), {TrackSignals::ratingLabel(*rating)});
            parent.icon = QStringLiteral("record.circle.fill");
        } else {
            parent.title = localizedText(QStringLiteral("Bewerten"));
            parent.icon = QStringLiteral("record.circle");
        }
        for (int n = 6; n >= 1; --n)
            parent.children.push_back({Item::Kind::item,
                                       QString::number(n) + QStringLiteral(" · ") + TrackSignals::ratingLabel(n), {},
                                       rating == n, QStringLiteral("rate"), {QString::number(n), id}, {}});
        if (rating) {
            parent.children.push_back(separator());
            parent.children.push_back({Item::Kind::item, localizedText(QStringLiteral("Bewertung zurücknehmen")), {},
                                       false, QStringLiteral("rate"), {QStringLiteral("0"), id}, {}});
        }
        items.push_back(std::move(parent));
    }
    if (in.editTags && in.job && in.job->isFinishedMP3()) {
        items.push_back(separator());
        items.push_back({Item::Kind::item, localizedText(QStringLiteral("Tags & Cover bearbeiten …")),
                         QStringLiteral("tag"), false, QStringLiteral("editTags"), {id}, {}});
    }
    return items;
}

QVariantList TrackListMenu::toVariant(const std::vector<Item>& items) {
    QVariantList list;
    for (const Item& item : items) {
        QVariantMap entry{{QStringLiteral("kind"), item.kind == Item::Kind::separator ? QStringLiteral("separator")
                                                   : item.kind == Item::Kind::submenu ? QStringLiteral("submenu")
                                                                                      : QStringLiteral("item")},
                          {QStringLiteral("title"), item.title},
                          {QStringLiteral("icon"), item.icon},
                          {QStringLiteral("checked"), item.checked},
                          {QStringLiteral("action"), item.action},
                          {QStringLiteral("payload"), item.payload}};
        if (item.kind == Item::Kind::submenu)
            entry.insert(QStringLiteral("items"), toVariant(item.children));
        list << entry;
    }
    return list;
}

std::optional<int> TrackListMenu::parseRating(const QString& text) {
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace marovelle
