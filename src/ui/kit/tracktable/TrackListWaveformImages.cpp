#include "ui/kit/tracktable/TrackListWaveformImages.h"

#include <QCoreApplication>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/work/BackgroundWork.h"

namespace marovelle {

TrackListWaveformImages::TrackListWaveformImages(BackgroundWork& work, QObject* parent)
    : QObject(parent), m_work(work) {}

QString TrackListWaveformImages::key(const QUuid& waveform, double width, double height, double scale) {
    return waveform.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral("|%1|%2|%3")
                                                                     .arg(qint64(std::trunc(width)))
                                                                     .arg(qint64(std::trunc(height)))
                                                                     .arg(qint64(std::trunc(scale)));
}

QImage TrackListWaveformImages::cachedImage(const Waveform& waveform, double width, double height,
                                            double scale) const {
    return m_store->find(key(waveform.id, width, height, scale));
}

void TrackListWaveformImages::image(std::shared_ptr<const Waveform> waveform, double width, double height,
                                    double scale, QObject* context, std::function<void(const QImage&)> done) {
    if (!waveform)
        return;
    const QString k = key(waveform->id, width, height, scale);
    const QImage found = m_store->find(k);
    if (!found.isNull()) {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            done(found);
        else
            QMetaObject::invokeMethod(context, [done, found] { done(found); }, Qt::QueuedConnection);
        return;
    }
    m_work.run(
        BackgroundWork::Priority::normal,
        [store = m_store, waveform, width, height, scale, k]() -> QImage {
            auto drawn = render(*waveform, width, height, scale);
            if (!drawn)
                return {};
            store->put(k, *drawn);
            return *drawn;
        },
        context,
        [done](const QImage& image) {
            if (!image.isNull())
                done(image);
        });
}

void TrackListWaveformImages::Store::put(const QString& k, const QImage& image) {
    std::scoped_lock guard(lock);
    images.insert(k, image);
    std::erase(order, k);
    order.push_back(k);
    while (order.size() > size_t(capacity)) {
        images.remove(order.front());
        order.pop_front();
    }
}

QImage TrackListWaveformImages::Store::find(const QString& k) {
    std::scoped_lock guard(lock);
    return images.value(k);
}

std::optional<QImage> TrackListWaveformImages::render(const Waveform& waveform, double width, double height,
                                                      double scale) {
    const int W = int(std::lround(width * scale));
    const int H = int(std::lround(height * scale));
    const size_t N = waveform.amplitude.size();
    if (W < 3 || H < 3 || N < 2)
        return std::nullopt;
    // Curves shorter than the amplitude read as silent where they end.
    const auto at = [](const std::vector<float>& curve, size_t i) { return i < curve.size() ? double(curve[i]) : 0.0; };
    const std::vector<float>& body = waveform.loudness ? *waveform.loudness : waveform.amplitude;

    const size_t columns = size_t(W);
    std::vector<double> peak(columns), loud(columns), low(columns), mid(columns), high(columns);
    const double step = double(N) / W;
    for (int i = 0; i < W; ++i) {
        const size_t start = std::min(N - 1, size_t(std::floor(step * i)));
        const size_t end = std::max(start + 1, std::min(N, size_t(std::floor(step * (i + 1)))));
        double p = 0, squares = 0, l = 0, m = 0, h = 0;
        for (size_t k = start; k < end; ++k) {
            p = std::max(p, at(waveform.amplitude, k));
            squares += at(body, k) * at(body, k);
            l += at(waveform.low, k);
            m += at(waveform.mid, k);
            h += at(waveform.high, k);
        }
        const double count = double(end - start);
        peak[size_t(i)] = p;
        loud[size_t(i)] = std::sqrt(squares / count);
        low[size_t(i)] = l / count;
        mid[size_t(i)] = m / count;
        high[size_t(i)] = h / count;
    }
    const auto smooth = [](std::vector<double>& v) {
        if (v.size() < 3)
            return;
        const std::vector<double> raw = v;
        for (size_t i = 0; i < v.size(); ++i) {
            const double left = raw[i == 0 ? 0 : i - 1];
            const double right = raw[i + 1 == v.size() ? i : i + 1];
            v[i] = (left + 2 * raw[i] + right) / 4;
        }
    };
    smooth(peak);
    smooth(loud);

    QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const double c = H / 2.0;
    const double usable = H - 2 * scale;
    const QColor lowColour = QColor::fromRgbF(0.13f, 0.42f, 1.0f);
    const QColor midColour = QColor::fromRgbF(1.0f, 0.55f, 0.12f);
    const QColor highColour = QColor::fromRgbF(0.9f, 0.95f, 1.0f);
    const QColor shade = QColor::fromRgbF(0, 0, 0, 0.55f);
    const auto bar = [&](int x, double h, const QColor& colour) {
        if (h > 0.2)
            painter.fillRect(QRectF(x, c - h / 2, 1, h), colour);
    };
    for (int i = 0; i < W; ++i) {
        const size_t k = size_t(i);
        const double h = std::max(usable * peak[k], scale);
        const double lowH = h * std::min(low[k] + 0.55, 1.0);
        const double midH = std::min(h * std::min(1.45 * mid[k] + 0.1, 0.78), lowH);
        const double highH = std::min(h * std::min(0.55 * high[k] + 0.02, 0.24), midH);
        bar(i, lowH, lowColour);
        bar(i, midH, midColour);
        bar(i, highH, highColour);
        const double b = std::min(lowH, std::max(usable * loud[k], 0.0));
        if (lowH - b > 0.5) {
            const double strip = (lowH - b) / 2;
            painter.fillRect(QRectF(i, c + b / 2, 1, strip), shade);
            painter.fillRect(QRectF(i, c - lowH / 2, 1, strip), shade);
        }
    }
    painter.end();
    return image;
}

}  // namespace marovelle
