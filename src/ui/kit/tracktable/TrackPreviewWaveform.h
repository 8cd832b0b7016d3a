#pragma once

#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

#include "audio/preview/TrackPreviewPlayer.h"
#include "library/model/Waveform.h"
#include "ui/kit/LayerHostView.h"

class QVariantAnimation;

namespace marovelle {

class KitServices;

// A row's prelisten strip: the track's list waveform, brighter where it has been heard, a
// playhead while the track is prelistened, and under the pointer a hover line with the time
// at that point. A click or drag prelistens from there, Space or Return pauses and resumes,
// the arrows jump 5 seconds, Escape stops. It never plays audio: it reports through its
// callbacks and follows the progress its cell hands it.
class TrackPreviewWaveform : public LayerHostView {
    Q_OBJECT
public:
    using Progress = TrackPreviewPlayer::Progress;

    explicit TrackPreviewWaveform(KitServices* services, QQuickItem* parent = nullptr);
    ~TrackPreviewWaveform() override;

    // The row's track: its id, audio file and length (none, 0 or less count as unknown).
    void configure(const QUuid& track, const std::optional<QString>& audioFile, std::optional<double> seconds);
    void applyProgress(const Progress& progress);
    void setHighlighted(bool highlighted);
    void updateEmphasis();

    std::function<void(double)> onSeek;
    std::function<void()> onToggle;
    std::function<void()> onStop;

    // State, for the cell and tests.
    bool hasWaveform() const { return m_waveform != nullptr; }
    bool hasBitmap() const { return !m_bitmap.isNull(); }
    const Waveform* waveform() const { return m_waveform.get(); }
    double seconds() const { return m_seconds; }
    const Progress& position() const { return m_position; }
    std::optional<double> hoverFraction() const { return m_hoverFraction; }
    bool mine() const { return m_track && m_position.id == m_track; }
    bool active() const { return mine() || m_highlighted || m_hoverFraction.has_value(); }
    // The played fraction the playhead stands at.
    double playheadFraction() const;
    // "m:ss" of the hovered point, minutes without an hour field.
    QString hoverTimeText() const;
    // The fraction of a pointer x in the strip's coordinates, 0…1.
    double fractionAt(double x) const;
    // What a key does here; false when it passes on.
    bool handleKey(int key);

protected:
    void layout() override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void loadWaveform();
    void requestBitmap();
    void hoverAt(double x);
    void seekBy(double seconds);
    void setEmphasis(double value);

    KitServices* m_services;
    std::shared_ptr<const Waveform> m_waveform;
    std::optional<QUuid> m_track;
    std::optional<QString> m_audioFile;
    double m_seconds = 0;
    Progress m_position;
    std::optional<double> m_hoverFraction;
    bool m_highlighted = false;
    QSizeF m_drawnSize;
    qreal m_drawnScale = 0;
    QImage m_bitmap;
    double m_emphasis = 0;    // 0 calm … 1 active
    double m_reveal = 1;      // vertical scale of a waveform that just arrived
    QVariantAnimation* m_emphasisAnimation = nullptr;
    QVariantAnimation* m_revealAnimation = nullptr;
    QMetaObject::Connection m_changes;
};

}  // namespace marovelle
