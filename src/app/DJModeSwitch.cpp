#include "app/DJModeSwitch.h"

#include "app/UIState.h"
#include "audio/deck/DJDeck.h"
#include "audio/deck/DeckControls.h"
#include "audio/deck/DeckMotion.h"
#include "audio/engine/DJEngine.h"
#include "audio/djsettings/DJSettings.h"
#include "text/TextLookup.h"

namespace marovelle {

DJModeSwitch::DJModeSwitch(UIState& ui, Player& player, DJEngine& engine, DJSettings& settings, QObject* parent)
    : QObject(parent), m_ui(&ui), m_player(&player), m_engine(&engine), m_settings(&settings) {
    connect(&ui, &UIState::djModeChanged, this, [this] {
        if (m_ui && m_ui->djMode())
            enter();
        else
            leave();
    });
}

std::vector<LiveHandover> DJModeSwitch::handovers() const {
    std::vector<LiveHandover> out;
    if (!m_engine)
        return out;
    const double sharpness = m_settings ? m_settings->crossfaderSharpness() : 0;
    for (Side side : {Side::a, Side::b}) {
        const DJDeck& deck = *m_engine->deck(side);
        if (!deck.track() || deck.isLoading())
            continue;
        const double fader = DJEngine::crossfaderGain(m_engine->mix()->crossfader(), side == Side::b, sharpness);
        out.push_back({*deck.track(), deck.motion()->position(), deck.isPlaying(), deck.controls()->volume() * fader});
    }
    return out;
}

void DJModeSwitch::enter() {
    if (!m_engine || !m_player)
        return;
    if (!m_engine->start() && m_ui)
        m_ui->showToast(QStringLiteral("speaker.slash"),
                        localizedText(QStringLiteral("Keine Audioausgabe für den DJ-Modus gefunden.")));
    m_transfer.begin(*m_player, *m_engine->deckA(), [this](std::optional<Player::LiveSession> session) {
        if (session)
            m_session = std::move(session);
    });
}

void DJModeSwitch::leave() {
    if (!m_engine || !m_player)
        return;
    // A track still on its way to the deck stays with the player, which then plays on as
    // it was; otherwise the player takes over from the decks.
    m_transfer.cancel();
    const auto back = m_player->current() ? std::nullopt : LivePlaybackTransfer::pick(handovers());
    if (back) {
        for (Side side : {Side::a, Side::b})
            m_engine->deck(side)->pause();
        // A track the decks brought from elsewhere, or one without a kept queue, plays alone
        // where the deck stood.
        if (!m_session || !m_player->takeOver(*back, *m_session)) {
            m_player->play(back->track, {back->track}, {Player::QueueSource::library, {}},
                           localizedText(QStringLiteral("DJ-Modus")));
            m_player->seek(back->position);
            if (!back->playing)
                m_player->pause();
        }
    }
    m_session.reset();
    m_engine->stop();
    // Analysis files found outdated while preparation had to wait are rewritten now.
    m_engine->deckA()->drainPendingURLs();
}

}  // namespace marovelle
