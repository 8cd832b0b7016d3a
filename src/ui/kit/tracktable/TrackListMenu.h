#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantList>

#include <optional>
#include <vector>

#include "library/model/Job.h"
#include "ui/kit/tracktable/TrackRowAction.h"

namespace marovelle {

// The context menu of a track list row, rebuilt each time it opens. Items name their row
// by id and never hold the track, so a choice acts on the library's current version.
struct TrackListMenu {
    struct Item {
        enum class Kind { item, separator, submenu };
        Kind kind = Kind::item;
        QString title;
        QString icon;
        bool checked = false;
        QString action;  // "preview", "activate", "action", "rate", "editTags"
        QStringList payload;
        std::vector<Item> children;
        bool operator==(const Item&) const = default;
    };

    // What the list offers for the clicked row.
    struct Inputs {
        QUuid id;
        const Job* job = nullptr;  // none once the track left the list
        bool preview = false;      // a prelisten player is attached
        bool remotePreview = false;
        bool activate = false;
        bool engine = false;
        const std::vector<TrackRowAction>* actions = nullptr;
        bool rate = false;
        bool editTags = false;
    };

    static std::vector<Item> build(const Inputs& in);
    // For QML: kind, title, icon, checked, action, payload and, for submenus, items.
    static QVariantList toVariant(const std::vector<Item>& items);
    // An optional sign and decimal digits, nothing else.
    static std::optional<int> parseRating(const QString& text);
};

}  // namespace marovelle
