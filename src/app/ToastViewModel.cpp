#include "app/ToastViewModel.h"

#include <QVariantMap>

#include "app/UIState.h"
#include "text/TextLookup.h"

namespace marovelle {

ToastViewModel::ToastViewModel(UIState& ui, Reveal reveal, QObject* parent)
    : QObject(parent), m_ui(&ui), m_reveal(std::move(reveal)) {
    connect(&ui, &UIState::toastChanged, this, &ToastViewModel::changed);
}

bool ToastViewModel::shown() const {
    return m_ui && m_ui->toast();
}

QString ToastViewModel::text() const {
    return m_ui ? m_ui->toastText() : QString();
}

std::vector<ToastViewModel::Offer> ToastViewModel::offers() const {
    std::vector<Offer> out;
    if (!m_ui || !m_ui->toast())
        return out;
    const UIState::Toast& toast = *m_ui->toast();
    if (toast.undo)
        out.push_back({localizedText(QStringLiteral("Rückgängig")), toast.undo});
    if (toast.open)
        out.push_back({localizedText(QStringLiteral("Öffnen")), toast.open});
    if (toast.reveal && m_reveal)
        out.push_back({localizedText(QStringLiteral("Im Ordner zeigen")), [reveal = m_reveal, url = *toast.reveal] {
                           reveal({url});
                       }});
    return out;
}

QVariantList ToastViewModel::actions() const {
    QVariantList out;
    for (const Offer& offer : offers())
        out << QVariantMap{{QStringLiteral("title"), offer.title}};
    return out;
}

void ToastViewModel::choose(int index) {
    const std::vector<Offer> all = offers();
    if (index < 0 || index >= int(all.size()))
        return;
    // Cleared first: the action may show a toast of its own.
    if (m_ui)
        m_ui->setToast(std::nullopt);
    all[index].run();
}

}  // namespace marovelle
