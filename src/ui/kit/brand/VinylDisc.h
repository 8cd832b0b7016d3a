#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace marovelle {

// A record at any size: the disc body, its grooves, a label of cover artwork or the plain
// label, and the spindle hole.
class VinylDisc : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl artwork READ artwork WRITE setArtwork NOTIFY changed)
    // Label diameter over the disc's; below 0 the default: 0.40 with artwork, 0.42 without.
    Q_PROPERTY(double labelRatio READ labelRatio WRITE setLabelRatio NOTIFY changed)

public:
    struct Groove {
        double radius;
        bool bright;  // every seventh ring
        bool operator==(const Groove&) const = default;
    };

    explicit VinylDisc(QQuickItem* parent = nullptr);

    QUrl artwork() const { return m_artwork; }
    void setArtwork(const QUrl& artwork);
    double labelRatio() const { return m_labelRatio; }
    void setLabelRatio(double ratio);

    void paint(QPainter* painter) override;

    static double labelDiameter(double size, std::optional<double> ratio, bool artwork);
    // The rings from the outside in, for a disc of `size` and its label.
    static std::vector<Groove> grooves(double size, double label);
    static double holeDiameter(double size) { return std::max(0.032 * size, 3.0); }
    static void draw(QPainter& painter, double size, const QImage& artwork, std::optional<double> ratio);

signals:
    void changed();

private:
    void loadArtwork();

    QUrl m_artwork;
    QImage m_image;
    double m_labelRatio = -1;
};

}  // namespace marovelle
