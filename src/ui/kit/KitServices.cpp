#include "ui/kit/KitServices.h"

#include <QQmlContext>
#include <QQmlEngine>

#include "ui/kit/ArtworkCache.h"
#include "ui/kit/chrome/WindowChrome.h"
#include "ui/kit/tracktable/TrackListWaveformImages.h"
#include "ui/kit/tracktable/TrackListWaveforms.h"
#include "ui/kit/tracktable/TrackThumbnails.h"

namespace marovelle {

KitServices::KitServices(Clock& clock, BackgroundWork& work, ArtworkCache& artwork, QObject* parent)
    : QObject(parent),
      m_clock(clock),
      m_work(work),
      m_artwork(artwork),
      m_thumbnails(std::make_unique<TrackThumbnails>(work, artwork)),
      m_listWaveforms(std::make_unique<TrackListWaveforms>(work)),
      m_waveformImages(std::make_unique<TrackListWaveformImages>(work)),
      m_windowChrome(std::make_unique<WindowChrome>()) {}

KitServices::~KitServices() = default;

KitServices* KitServices::of(const QObject* object) {
    QQmlContext* context = object ? qmlContext(object) : nullptr;
    if (!context)
        return nullptr;
    return qobject_cast<KitServices*>(context->contextProperty(QLatin1String(contextName)).value<QObject*>());
}

}  // namespace marovelle
