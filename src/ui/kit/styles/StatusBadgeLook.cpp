#include "ui/kit/styles/StatusBadgeLook.h"

#include "text/TextLookup.h"
#include "ui/kit/Palette.h"

namespace marovelle {

QColor jobStateTint(Job::State::Case state, bool dark) {
    switch (state) {
    case Job::State::queued: return Palette::color(Palette::Role::secondary, dark);
    case Job::State::resolving: return Palette::color(Palette::Role::warning, dark);
    case Job::State::downloading: return Palette::color(Palette::Role::accent, dark);
    case Job::State::converting: return Palette::color(Palette::Role::accentSoft, dark);
    case Job::State::done: return Palette::color(Palette::Role::success, dark);
    case Job::State::cancelled: return QColor::fromRgbF(0.56f, 0.56f, 0.58f);
    case Job::State::failed: return QColor::fromRgbF(0.93f, 0.33f, 0.36f);
    }
    return {};
}

void StatusBadgeLook::setState(int state) {
    if (state == m_state)
        return;
    m_state = state;
    emit changed();
}

void StatusBadgeLook::setMissing(bool missing) {
    if (missing == m_missing)
        return;
    m_missing = missing;
    emit changed();
}

void StatusBadgeLook::setDark(bool dark) {
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit changed();
}

QColor StatusBadgeLook::color() const {
    return m_missing ? Palette::color(Palette::Role::warning, m_dark) : jobStateTint(kind(), m_dark);
}

bool StatusBadgeLook::busy() const {
    return !m_missing && (kind() == Job::State::resolving || kind() == Job::State::converting);
}

QString StatusBadgeLook::symbol() const {
    if (m_missing)
        return QStringLiteral("doc.questionmark");
    switch (kind()) {
    case Job::State::queued: return QStringLiteral("clock");
    case Job::State::downloading: return QStringLiteral("arrow.down");
    case Job::State::done: return QStringLiteral("checkmark");
    case Job::State::cancelled: return QStringLiteral("slash.circle");
    case Job::State::failed: return QStringLiteral("exclamationmark.triangle.fill");
    case Job::State::resolving:
    case Job::State::converting: break;
    }
    return {};
}

QString StatusBadgeLook::label() const {
    if (m_missing)
        return localizedText(QStringLiteral("Datei fehlt"));
    return Job::State(kind()).label();
}

}  // namespace marovelle
