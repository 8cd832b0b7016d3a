#pragma once

#include <QtQml/qqmlregistration.h>

#include "platform/work/Clock.h"
#include "ui/kit/LayerHostView.h"

class QVariantAnimation;

namespace marovelle {

// The sidebar's wordmark. Lit (the pointer rests on it), a band of spectrum colours flows
// through the letters and a shine sweeps across them once; dimmed, the band fades and stops
// flowing 0.65 s later unless it was lit again meanwhile. Every fade starts from the opacity
// on screen. With reduced motion the band only fades.
class WordmarkGlowView : public LayerHostView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool lit READ lit WRITE setLit NOTIFY litChanged)
    Q_PROPERTY(bool reduced READ reduced WRITE setReduced NOTIFY reducedChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    Q_PROPERTY(double aspectRatio READ aspectRatio CONSTANT)

public:
    static constexpr int flowStopMs = 650;

    explicit WordmarkGlowView(QQuickItem* parent = nullptr);
    ~WordmarkGlowView() override;

    bool lit() const { return m_lit; }
    void setLit(bool lit);
    bool reduced() const { return m_reduced; }
    void setReduced(bool reduced);
    bool dark() const { return m_dark; }
    void setDark(bool dark);
    static double aspectRatio();

    // What runs, for tests.
    bool flowing() const;
    bool sweeping() const;
    double spectrumOpacity() const { return m_spectrum; }
    double fadeTarget() const { return m_fadeTarget; }
    int fadeDuration() const { return m_fadeDuration; }

    // The colours of the band and the shine for a scheme.
    static QList<QColor> bandColours(bool dark);

signals:
    void litChanged();
    void reducedChanged();
    void darkChanged();

protected:
    void componentComplete() override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    void stopFlow();

    Clock* m_clock = nullptr;
    bool m_lit = false;
    bool m_reduced = false;
    bool m_dark = true;
    double m_spectrum = 0;  // opacity of the band
    double m_flow = 0;      // 0…1 of the band's travel
    double m_sweep = -1;    // 0…1 of the shine's travel; -1 when at rest
    double m_fadeTarget = 0;
    int m_fadeDuration = 0;
    QVariantAnimation* m_fade = nullptr;
    QVariantAnimation* m_flowAnimation = nullptr;
    QVariantAnimation* m_sweepAnimation = nullptr;
    Clock::Handle m_flowStop = 0;
};

}  // namespace marovelle
