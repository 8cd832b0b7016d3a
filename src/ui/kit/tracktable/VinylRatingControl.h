#pragma once

#include <QColor>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include "audio/engine/Feedback.h"
#include "ui/kit/LayerHostView.h"

class QVariantAnimation;
class QPropertyAnimation;

namespace marovelle {

// A track's rating as a row of six small records, filled in the rating's colour up to the
// rating: click or drag to rate, click the current rating to take it back, arrows and
// delete from the keyboard. It shows `value` and reports every committed rating through
// `changeRequested` (0: taken back); the embedder stores it and hands the new value back.
class VinylRatingControl : public LayerHostView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)  // 0: not rated
    Q_PROPERTY(double recordSize READ recordSize WRITE setRecordSize NOTIFY layoutChanged)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY layoutChanged)
    Q_PROPERTY(bool interactive READ interactive WRITE setInteractive NOTIFY layoutChanged)
    Q_PROPERTY(bool showsLabel READ showsLabel WRITE setShowsLabel NOTIFY layoutChanged)
    Q_PROPERTY(bool alwaysVisible READ alwaysVisible WRITE setAlwaysVisible NOTIFY layoutChanged)
    Q_PROPERTY(QString helpSuffix READ helpSuffix WRITE setHelpSuffix NOTIFY helpChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY layoutChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY layoutChanged)
    Q_PROPERTY(int preview READ preview NOTIFY previewChanged)  // 0: none
    Q_PROPERTY(QString helpText READ helpText NOTIFY helpChanged)
    Q_PROPERTY(QString accessibleName READ accessibleName CONSTANT)
    Q_PROPERTY(QString accessibleValue READ accessibleValue NOTIFY valueChanged)

public:
    explicit VinylRatingControl(QQuickItem* parent = nullptr);

    int value() const { return m_value; }
    void setValue(int value);
    double recordSize() const { return m_size; }
    void setRecordSize(double size);
    double spacing() const { return m_spacing; }
    void setSpacing(double spacing);
    bool interactive() const { return m_interactive; }
    void setInteractive(bool interactive);
    bool showsLabel() const { return m_showsLabel; }
    void setShowsLabel(bool shows);
    bool alwaysVisible() const { return m_alwaysVisible; }
    void setAlwaysVisible(bool always);
    QString helpSuffix() const { return m_helpSuffix; }
    void setHelpSuffix(const QString& suffix);
    bool dark() const { return m_dark; }
    void setDark(bool dark);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);
    int preview() const { return m_preview; }

    // For C++ embedders, besides the signal.
    std::function<void(std::optional<int>)> onChange;

    // The rules, for the control and for tests.
    static int ratingAt(double x, double size, double spacing);
    // The pulse a commit plays, none when the rating does not change.
    static std::optional<Feedback::Kind> commitPulse(std::optional<int> value, std::optional<int> next);
    // What an arrow step commits from `value`.
    static std::optional<int> stepped(std::optional<int> value, int step);
    static QString helpText(std::optional<int> shown, const QString& suffix);
    QString helpText() const;
    QString accessibleName() const;
    QString accessibleValue() const;
    // The items of a rating menu: kind, title, icon and the rating a choice reports (0: none).
    Q_INVOKABLE static QVariantList menuEntries(int value);
    // The colour of a shown rating.
    static QColor tint(std::optional<int> shown, bool dark);

    // Input, as the pointer and keys deliver it (tests call these too).
    void hoverAt(std::optional<double> x);
    void dragTo(double x);
    void dragEnded(double x);
    bool handleKey(int key);
    Q_INVOKABLE void adjust(int step);

signals:
    void valueChanged();
    void layoutChanged();
    void helpChanged();
    void previewChanged();
    void changeRequested(int rating);

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::optional<int> shown() const;
    void commit(std::optional<int> next);
    void setPreview(int preview);
    void animateFill();
    void setPressing(bool pressing);
    void relayout();
    double rowWidth() const { return 6 * m_size + 5 * m_spacing; }

    int m_value = 0;
    double m_size = 12;
    double m_spacing = 3;
    bool m_interactive = true;
    bool m_showsLabel = false;
    bool m_alwaysVisible = false;
    QString m_helpSuffix;
    bool m_dark = true;
    bool m_reduceMotion = false;
    int m_preview = 0;
    bool m_pressing = false;
    double m_fill = 0;  // records filled, fractional while the fill moves
    QVariantAnimation* m_fillAnimation = nullptr;
    QPropertyAnimation* m_press = nullptr;
};

}  // namespace marovelle
