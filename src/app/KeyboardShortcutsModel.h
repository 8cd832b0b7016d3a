#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace marovelle {

class MenuModel;

// The keyboard-shortcuts window's list: every menu command that has a key equivalent,
// grouped by its menu, read off the menu bar's own commands so the two never differ.
class KeyboardShortcutsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the window opener.")
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    // Per menu: {title, entries: [{title, keys}]}; menus without shortcuts are left out.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)

public:
    explicit KeyboardShortcutsModel(MenuModel* menu, QObject* parent = nullptr);

    QString heading() const;
    QString emptyText() const;
    QVariantList sections() const;

    // "Ctrl+Shift+O" as the desktop writes it.
    static QString keysText(const QString& portable);

signals:
    void sectionsChanged();

private:
    QPointer<MenuModel> m_menu;
};

}  // namespace marovelle
