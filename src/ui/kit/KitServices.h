#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "ui/kit/chrome/WindowChrome.h"

namespace marovelle {

class ArtworkCache;
class BackgroundWork;
class Clock;
class TrackListWaveformImages;
class TrackListWaveforms;
class TrackThumbnails;

// What the kit's views need of the application: its clock and background work, and the
// caches and window chrome they share. The application owns one and puts it into the QML
// context as "kitServices"; views find it there.
class KitServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application owns the kit's services.")
    Q_PROPERTY(marovelle::WindowChrome* windowChrome READ windowChromePointer CONSTANT)

public:
    KitServices(Clock& clock, BackgroundWork& work, ArtworkCache& artwork, QObject* parent = nullptr);
    ~KitServices() override;

    Clock& clock() const { return m_clock; }
    BackgroundWork& work() const { return m_work; }
    ArtworkCache& artwork() const { return m_artwork; }
    TrackThumbnails& thumbnails() const { return *m_thumbnails; }
    TrackListWaveforms& listWaveforms() const { return *m_listWaveforms; }
    TrackListWaveformImages& waveformImages() const { return *m_waveformImages; }
    WindowChrome& windowChrome() const { return *m_windowChrome; }
    WindowChrome* windowChromePointer() const { return m_windowChrome.get(); }

    // The services in the QML context of `object`, if any.
    static KitServices* of(const QObject* object);
    static constexpr const char* contextName = "kitServices";

private:
    Clock& m_clock;
    BackgroundWork& m_work;
    ArtworkCache& m_artwork;
    std::unique_ptr<TrackThumbnails> m_thumbnails;
    std::unique_ptr<TrackListWaveforms> m_listWaveforms;
    std::unique_ptr<TrackListWaveformImages> m_waveformImages;
    std::unique_ptr<WindowChrome> m_windowChrome;
};

}  // namespace marovelle
