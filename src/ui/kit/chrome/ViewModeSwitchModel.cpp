#include "ui/kit/chrome/ViewModeSwitchModel.h"

#include <QMetaMethod>

#include "text/TextLookup.h"
#include "ui/kit/ShortcutHint.h"

namespace marovelle {

void ViewModeSwitchModel::setUi(QObject* ui) {
    if (ui == m_ui)
        return;
    disconnect(m_connection);
    m_ui = ui;
    if (ui) {
        const QMetaObject* meta = ui->metaObject();
        const int property = meta->indexOfProperty("proMode");
        if (property >= 0 && meta->property(property).hasNotifySignal()) {
            const QMetaMethod slot = metaObject()->method(metaObject()->indexOfMethod("follow()"));
            m_connection = connect(ui, meta->property(property).notifySignal(), this, slot);
        }
    }
    emit uiChanged();
    follow();
}

void ViewModeSwitchModel::follow() {
    if (!m_ui)
        return;
    const QVariant value = m_ui->property("proMode");
    if (!value.isValid() || value.toBool() == m_pro)
        return;
    m_pro = value.toBool();
    emit proChanged();
}

void ViewModeSwitchModel::choose(bool pro) {
    if (m_ui)
        QMetaObject::invokeMethod(m_ui, "setProMode", Q_ARG(bool, pro));
}

QString ViewModeSwitchModel::title() const { return localizedText(QStringLiteral("Ansicht")); }
QString ViewModeSwitchModel::simpleText() const { return localizedText(QStringLiteral("Einfach")); }
QString ViewModeSwitchModel::proText() const { return localizedText(QStringLiteral("Profi")); }

QString ViewModeSwitchModel::help() const {
    return localizedText(QStringLiteral("Einfache Ansicht für den Moment, Profi-Ansicht mit allen Reglern (⇧⌘E)"));
}

QString ViewModeSwitchModel::helpLabel() const { return splitShortcutHint(help()).label; }
QString ViewModeSwitchModel::helpShortcut() const { return splitShortcutHint(help()).shortcutText(); }

}  // namespace marovelle
