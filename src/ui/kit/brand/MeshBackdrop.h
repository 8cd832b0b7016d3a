#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QVariantAnimation;

namespace marovelle {

// A slowly drifting colour background: nine colours as a 3 × 3 mesh gradient, rendered once
// into a small image and moved about over the view. One drift cycle takes 24 s divided by the
// speed (at least 0.2); `paused` holds the drift where it is.
class MeshBackdrop : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList colors READ colors WRITE setColors NOTIFY changed)
    Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY changed)
    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY changed)
    Q_PROPERTY(bool fade READ fade WRITE setFade NOTIFY changed)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY changed)

public:
    explicit MeshBackdrop(QQuickItem* parent = nullptr);

    QVariantList colors() const { return m_colors; }
    void setColors(const QVariantList& colors);
    double speed() const { return m_speed; }
    void setSpeed(double speed);
    bool paused() const { return m_paused; }
    void setPaused(bool paused);
    bool fade() const { return m_fade; }
    void setFade(bool fade);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

    void paint(QPainter* painter) override;

    // Milliseconds of one drift cycle.
    static int cycle(double speed);
    // The mesh of nine colours (rows from the top), 192 × 108 pixels.
    static QImage mesh(const std::vector<QColor>& colours);

signals:
    void changed();

private:
    void restart();

    QVariantList m_colors;
    double m_speed = 1;
    bool m_paused = false;
    bool m_fade = false;
    double m_cornerRadius = 0;
    QImage m_mesh;
    double m_phase = 0;
    QVariantAnimation* m_drift = nullptr;
};

}  // namespace marovelle
