#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace marovelle {

// One entry of the menu bar as the view shows it: the looked-up title, the key
// sequence in Qt's portable form ("Ctrl+Shift+O"), whether it can be chosen now and
// what choosing it does. Built afresh from the state objects each time.
struct MenuCommand {
    enum class Kind { item, toggle, separator, submenu };

    Kind kind = Kind::item;
    QString title;
    QString shortcut;  // empty: none
    bool enabled = true;
    bool checked = false;  // toggles only
    std::function<void()> action;
    std::vector<MenuCommand> items;  // submenus only

    static MenuCommand separator() {
        MenuCommand c;
        c.kind = Kind::separator;
        return c;
    }
    // Runs the action only while the entry is enabled, as a key press would.
    bool trigger() const {
        if (!enabled || !action || kind == Kind::separator || kind == Kind::submenu)
            return false;
        action();
        return true;
    }
};

// A menu of the bar, or a group that the view places into one of the menus every
// desktop application has: the application's own menu, the File menu's "New" place
// and the Help menu.
struct MenuGroup {
    enum class Placement { ownMenu, applicationMenu, fileNew, helpMenu };

    Placement placement = Placement::ownMenu;
    QString title;  // own menus only
    std::vector<MenuCommand> items;
};

}  // namespace marovelle
