#include "ui/kit/tracktable/TrackCellView.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGNode>
#include <QSGRectangleNode>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "audio/engine/Feedback.h"
#include "library/playlists/TrackSignals.h"
#include "library/playlists/TrackSort.h"
#include "text/TextLookup.h"
#include "ui/kit/KitServices.h"
#include "ui/kit/motion/Motion.h"
#include "ui/kit/Palette.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextImage.h"
#include "ui/kit/tracktable/TrackListView.h"
#include "ui/kit/tracktable/TrackPreviewButton.h"
#include "ui/kit/tracktable/TrackPreviewWaveform.h"
#include "ui/kit/tracktable/TrackThumbnails.h"

namespace marovelle {

namespace {

const QColor accentOrange = QColor::fromRgbF(1.0f, 0.55f, 0.12f);
const QColor playedGreen = QColor::fromRgbF(0.2f, 0.86f, 0.48f);
const QColor teal = QColor::fromRgbF(0.25f, 0.78f, 0.88f);

QColor white(double alpha) { return QColor::fromRgbF(1, 1, 1, float(alpha)); }

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

QColor blend(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), a.alphaF());
}

struct Fonts {
    QFont title = TextImage::font(12, QFont::DemiBold);
    QFont artist = TextImage::font(10.5, QFont::Normal);
    QFont digits = TextImage::font(10.5, QFont::Medium);
    QFont key = TextImage::font(10, QFont::Bold);
    QFont tempo = TextImage::font(11, QFont::Bold);
    QFont rating = TextImage::font(8, QFont::Bold);
    QFont button = TextImage::font(11, QFont::Black);
    QFont check = TextImage::font(10, QFont::Black);
    QFont denseTitle = TextImage::font(11.5, QFont::DemiBold);
    QFont comfortableArtist = TextImage::font(11, QFont::Normal);
};

const Fonts& fonts() {
    static const Fonts f;
    return f;
}

double coverSize(TrackDensity::Value density) {
    switch (density) {
    case TrackDensity::tight: return 21;
    case TrackDensity::list: return 0;
    case TrackDensity::comfortable: break;
    }
    return 26;
}

bool darkScheme(const QQuickItem* item) {
    QQmlEngine* engine = qmlEngine(item);
    Palette* palette = engine ? Palette::of(*engine) : nullptr;
    return !palette || palette->dark();
}

}  // namespace

TrackCellView::TrackCellView(QQuickItem* parent) : LayerHostView(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
}

TrackCellView::~TrackCellView() {
    for (const auto& c : m_listConnections)
        disconnect(c);
}

void TrackCellView::componentComplete() {
    LayerHostView::componentComplete();
    m_services = KitServices::of(this);
    m_wave = new TrackPreviewWaveform(m_services, this);
    m_button = new TrackPreviewButton(this);
    QPointer<TrackCellView> self(this);
    m_wave->onSeek = [self](double fraction) {
        if (self && self->m_list && self->m_row)
            self->m_list->startPreview(self->m_row->id, fraction);
    };
    m_wave->onToggle = [self] {
        if (self)
            self->togglePreview();
    };
    m_wave->onStop = [self] {
        if (self && self->m_list)
            self->m_list->stopPreview();
    };
    m_button->onPress = [self] {
        if (self)
            self->togglePreview();
    };
    applyPreview({});
    configure();
}

void TrackCellView::setList(TrackListView* list) {
    if (list == m_list)
        return;
    for (const auto& c : m_listConnections)
        disconnect(c);
    m_listConnections.clear();
    m_list = list;
    if (list) {
        m_listConnections.push_back(connect(list, &QAbstractItemModel::dataChanged, this,
                                            [this](const QModelIndex& top, const QModelIndex& bottom) {
                                                if (m_rowIndex >= top.row() && m_rowIndex <= bottom.row())
                                                    configure();
                                            }));
        // Rows that moved, came or went: the table hands out new indices; stay in step.
        const auto again = [this] { configure(); };
        m_listConnections.push_back(connect(list, &QAbstractItemModel::modelReset, this, again));
        m_listConnections.push_back(connect(list, &QAbstractItemModel::rowsMoved, this, again));
        m_listConnections.push_back(connect(list, &QAbstractItemModel::rowsInserted, this, again));
        m_listConnections.push_back(connect(list, &QAbstractItemModel::rowsRemoved, this, again));
        m_listConnections.push_back(connect(list, &TrackListView::columnsChanged, this, &TrackCellView::configure));
        m_listConnections.push_back(connect(list, &TrackListView::layoutInputsChanged, this, &TrackCellView::configure));
    }
    emit listChanged();
    configure();
}

void TrackCellView::setRow(int row) {
    if (row == m_rowIndex)
        return;
    m_rowIndex = row;
    emit rowChanged();
    configure();
}

void TrackCellView::configure() {
    if (!m_list || !isComponentComplete())
        return;
    const TrackListRow* row = m_list->rowAt(m_rowIndex);
    if (!row)
        return;  // out of range: left as it was
    const TrackListMarks marks = m_list->rowMarks(row->id);
    std::vector<QString> actionIDs;
    for (const auto& a : m_list->actions())
        actionIDs.push_back(a.id);
    Changes changes;
    changes.row = !m_row || !(*m_row == *row);
    changes.layout = actionIDs != m_actionIDs || m_list->compact() != m_compact || m_list->density() != m_density ||
                     !(m_list->columns() == m_columns);
    changes.marks = !(marks == m_marks);
    const bool selected = m_list->selectedRow() == m_rowIndex;
    const bool selectionChanged = selected != m_selected;
    m_actionIDs = std::move(actionIDs);  // the list's actions are always taken

    if (changes.row || changes.layout || changes.marks) {
        m_row = *row;
        m_marks = marks;
        m_compact = m_list->compact();
        m_density = m_list->density();
        m_columns = m_list->columns();
        m_dirty = true;
        if (changes.row) {
            const QString tip = toolTipText(*row);
            if (tip != m_toolTip) {
                m_toolTip = tip;
                emit toolTipChanged();
            }
            m_wave->configure(row->id, row->audioPath, row->seconds);
            loadCover();
        }
        placeChildren();
        update();
    }
    if (selectionChanged) {
        m_selected = selected;
        m_dirty = true;  // the buttons' plates follow the selection
        m_wave->setHighlighted(selected);
        if (Motion::reducedFor(this) || !window()) {
            setAccent(selected ? 1 : 0);
        } else {
            if (!m_accentAnimation) {
                m_accentAnimation = new QVariantAnimation(this);
                m_accentAnimation->setDuration(150);
                connect(m_accentAnimation, &QVariantAnimation::valueChanged, this,
                        [this](const QVariant& v) { setAccent(v.toDouble()); });
            }
            m_accentAnimation->stop();
            m_accentAnimation->setStartValue(m_accent);
            m_accentAnimation->setEndValue(selected ? 1.0 : 0.0);
            m_accentAnimation->start();
        }
        update();
    }
    applyPreview(m_list->currentProgress());
}

void TrackCellView::setAccent(double opacity) {
    m_accent = opacity;
    update();
}

void TrackCellView::loadCover() {
    m_artworkURL = m_row ? m_row->artwork : std::nullopt;
    m_cover = {};
    m_coverOpacity = 1;
    if (!m_artworkURL || !m_services)
        return;
    TrackThumbnails& thumbnails = m_services->thumbnails();
    const QUrl url = *m_artworkURL;
    if (const QImage cached = thumbnails.image(url); !cached.isNull()) {
        m_cover = cached;
        return;
    }
    QPointer<TrackCellView> self(this);
    thumbnails.request(url, [self, url](const QImage& image) {
        // A cell reused for another track meanwhile drops the late thumbnail.
        if (!self || self->m_artworkURL != url || image.isNull())
            return;
        self->m_cover = image;
        if (Motion::reducedFor(self)) {
            self->update();
            return;
        }
        if (!self->m_coverAnimation) {
            self->m_coverAnimation = new QVariantAnimation(self);
            self->m_coverAnimation->setDuration(250);
            self->m_coverAnimation->setStartValue(0.0);
            self->m_coverAnimation->setEndValue(1.0);
            connect(self->m_coverAnimation, &QVariantAnimation::valueChanged, self, [s = self.data()](const QVariant& v) {
                s->m_coverOpacity = v.toDouble();
                s->update();
            });
        }
        self->m_coverAnimation->stop();
        self->m_coverAnimation->start();
    });
}

void TrackCellView::layout() {
    placeChildren();
    m_dirty = true;
    update();
}

void TrackCellView::placeChildren() {
    if (!m_wave || width() <= 20 || m_columns.bpmX <= 0)
        return;  // no geometry yet: the last frames stay
    const double h = height(), midY = h / 2;
    m_button->setPosition(QPointF(m_columns.previewX, midY - 14));
    m_button->setSize(QSizeF(28, 28));
    if (m_columns.waveWidth > 0) {
        const double g = std::min(h - 4, 34.0);
        m_wave->setVisible(true);
        m_wave->setPosition(QPointF(m_columns.waveX, midY - g / 2));
        m_wave->setSize(QSizeF(std::max(m_columns.waveWidth - 4, 0.0), g));
    } else {
        m_wave->setVisible(false);
    }
}

void TrackCellView::applyPreview(const Progress& progress) {
    if (!m_button)
        return;
    const Progress effective = m_row && progress.id == std::optional(m_row->id) ? progress : Progress{};
    const bool sameTrack = effective.id == m_previewState.id && effective.playing == m_previewState.playing;
    const bool sameLoading = effective.loading == m_previewState.loading;
    m_previewState = effective;
    m_wave->applyProgress(effective);
    if (sameTrack && sameLoading && m_previewConfigured)
        return;
    m_previewConfigured = true;
    const bool idle = !effective.id;
    const bool remote = m_list && m_list->remotePreviewing();
    m_button->setGlyph(previewSymbol(effective, remote), idle ? white(0.55) : teal);
    m_button->setPlate(withAlpha(teal, idle ? 0.065 : 0.2));
}

QString TrackCellView::previewSymbol(const Progress& progress, bool remote) {
    if (progress.loading)
        return QStringLiteral("hourglass");
    if (!progress.playing)
        return QStringLiteral("headphones");
    return remote ? QStringLiteral("stop.fill") : QStringLiteral("pause.fill");
}

void TrackCellView::togglePreview() {
    if (!m_row || !m_list)
        return;
    Feedback::play(Feedback::Kind::press);
    m_list->startPreview(m_row->id, std::nullopt);
    m_button->bounce();
}

QString TrackCellView::ratingDots(std::optional<int> rating) {
    const int filled = rating && *rating >= 1 && *rating <= 6 ? *rating : 0;
    return QString(filled, QChar(0x25CF)) + QString(6 - filled, QChar(0x25CB));
}

QString TrackCellView::toolTipText(const TrackListRow& row) {
    QStringList parts{row.title};
    if (row.artist)
        parts << *row.artist;
    for (TrackDetailColumn::Value v : TrackDetailColumn::allCases) {
        const auto& text = row.detail(v);
        if (!text)
            continue;
        const QString name = v == TrackDetailColumn::plays ? QStringLiteral("Plays") : TrackDetailColumn::title(v);
        parts << name + QStringLiteral(": ") + *text;
    }
    return parts.join(QStringLiteral(" · "));
}

std::optional<int> TrackCellView::buttonAt(const QPointF& point) const {
    const double midY = height() / 2;
    double x = m_columns.buttonsX;
    for (int i = 0; i < int(m_actionIDs.size()); ++i) {
        const QRectF plate(x, midY - 12, m_columns.buttonWidth, 24);
        if (plate.adjusted(-2, -4, 2, 4).contains(point))
            return i;
        x += m_columns.buttonWidth + 4;
    }
    return std::nullopt;
}

void TrackCellView::mousePressEvent(QMouseEvent* event) {
    const auto hit = buttonAt(event->position());
    if (!hit || !m_row || !m_list || *hit >= int(m_list->actions().size())) {
        event->ignore();  // selection and dragging belong to the table
        return;
    }
    Feedback::play(Feedback::Kind::press);
    m_list->performAction(m_list->actions()[size_t(*hit)].id, m_row->id);
}

QImage TrackCellView::renderContent(qreal scale) const {
    const double w = width(), h = height(), midY = h / 2;
    QImage image = canvas(QSizeF(w, h), scale);
    if (!m_row || w <= 20 || m_columns.bpmX <= 0)
        return image;
    const TrackListRow& row = *m_row;
    const TrackColumns& c = m_columns;
    const Fonts& f = fonts();
    const bool dark = darkScheme(this);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Cover placeholder and the match mark.
    const double s = coverSize(m_density);
    const QRectF cover(8, midY - s / 2, s, s);
    if (s > 0) {
        QPainterPath shape;
        shape.addRoundedRect(cover, 6, 6);
        QLinearGradient gradient(cover.topLeft(), cover.bottomRight());
        gradient.setColorAt(0, QColor::fromRgbF(0.55f, 0.36f, 0.30f));
        gradient.setColorAt(1, QColor::fromRgbF(0.42f, 0.20f, 0.32f));
        p.fillPath(shape, gradient);
        Symbols::draw(p, QStringLiteral("music.note"), QRectF(cover.center() - QPointF(6, 6), QSizeF(12, 12)), white(0.85));
    }
    // Without a cover the match is a bar along the left edge, over the selection bar; with
    // one it is a dot on the cover's corner, drawn above the thumbnail's layer.
    if (row.match != TrackBrowserMatch::none && s <= 0) {
        const QColor colour = Palette::color(
            row.match == TrackBrowserMatch::tempo ? Palette::Role::warning : Palette::Role::success, dark);
        QPainterPath bar;
        bar.addRoundedRect(QRectF(0, 3, 3, std::max(h - 6, 4.0)), 1.5, 1.5);
        p.fillPath(bar, colour);
    }

    const bool played = m_marks.played;
    if (c.playedSlot > 0 && played)
        TextImage::draw(p, QStringLiteral("✓"), f.check, playedGreen, QRectF(c.titleX - c.playedSlot, midY - 7, 12, 14),
                        Qt::AlignLeft);

    const QFont& titleFont = m_density == TrackDensity::comfortable ? f.title : f.denseTitle;
    const QFont& artistFont = m_density == TrackDensity::comfortable ? f.comfortableArtist : f.artist;
    const QColor titleColour = white(played ? 0.72 : 0.96);
    const QColor artistColour = white(played ? 0.6 : 0.72);
    const QRectF titleBox(c.titleX, midY - 8, c.titleWidth, 16);
    if (c.artistWidth <= 0 && row.artist && !row.artist->isEmpty()) {
        // No column of its own: the artist follows the title.
        const QFontMetricsF metrics(titleFont);
        const QString title = metrics.elidedText(row.title, Qt::ElideRight, titleBox.width());
        const double used = metrics.horizontalAdvance(title);
        TextImage::draw(p, title, titleFont, titleColour, titleBox, Qt::AlignLeft);
        const QRectF rest(titleBox.x() + used, titleBox.y(), titleBox.width() - used, titleBox.height());
        if (rest.width() > 24)
            TextImage::draw(p, QStringLiteral(" · ") + *row.artist, artistFont, artistColour, rest, Qt::AlignLeft);
    } else {
        TextImage::draw(p, row.title, titleFont, titleColour, titleBox, Qt::AlignLeft);
    }
    if (c.artistWidth > 0 && row.artist && !row.artist->isEmpty())
        TextImage::draw(p, *row.artist, artistFont, artistColour, QRectF(c.artistX, midY - 7.5, c.artistWidth, 15),
                        Qt::AlignLeft);

    if (c.extraX && row.note)
        TextImage::draw(p, *row.note, f.digits, white(0.64), QRectF(*c.extraX, midY - 7, 62, 15), Qt::AlignRight);
    if (c.keyX && row.key && row.keyColor) {
        const QRectF plate(*c.keyX, midY - 8, 30, 16);
        QPainterPath shape;
        shape.addRoundedRect(plate, 5, 5);
        p.fillPath(shape, withAlpha(*row.keyColor, 0.16));
        TextImage::draw(p, *row.key, f.key, blend(*row.keyColor, Qt::white, 0.35), plate.adjusted(0, 2, 0, -1),
                        Qt::AlignHCenter);
    }
    if (c.ratingX && row.rating) {
        const QColor colour = *row.rating == 1 ? white(0.66) : TrackSignals::ratingColor(*row.rating, dark);
        TextImage::draw(p, ratingDots(row.rating), f.rating, withAlpha(colour, 1), QRectF(*c.ratingX, midY - 6, 58, 12),
                        Qt::AlignRight, 1.0);
    }
    if (row.bpm)
        TextImage::draw(p, *row.bpm, f.tempo, blend(accentOrange, Qt::white, 0.15), QRectF(c.bpmX, midY - 7.5, 42, 15),
                        Qt::AlignRight);
    if (c.durationX && row.duration)
        TextImage::draw(p, *row.duration, f.digits, white(0.66), QRectF(*c.durationX, midY - 7, 38, 15), Qt::AlignRight);
    for (TrackDetailColumn::Value v : TrackDetailColumn::allCases) {
        const auto rect = c.detail(v);
        const auto& text = row.detail(v);
        if (!rect || !text)
            continue;
        const bool left = v == TrackDetailColumn::album || v == TrackDetailColumn::genre;
        TextImage::draw(p, *text, f.artist, white(0.54), QRectF(rect->x(), midY - 7.5, rect->width(), 15),
                        left ? Qt::AlignLeft : Qt::AlignRight);
    }

    // The row's buttons: filled while their deck holds this track.
    if (m_list) {
        const auto& actions = m_list->actions();
        double x = c.buttonsX;
        for (size_t i = 0; i < actions.size() && i < m_actionIDs.size(); ++i) {
            const TrackRowAction& action = actions[i];
            const bool lit = (action.id == u"a" && m_marks.loadedA) || (action.id == u"b" && m_marks.loadedB);
            const QColor tint = action.tint.isValid() ? action.tint : Palette::color(Palette::Role::accent, dark);
            const QColor fill = lit ? withAlpha(tint, 0.95) : withAlpha(tint, m_selected ? 0.2 : 0.11);
            const QColor border = lit ? withAlpha(tint, 1) : withAlpha(tint, m_selected ? 0.34 : 0.18);
            const QColor foreground = lit ? QColor::fromRgbF(0, 0, 0, 0.85f) : withAlpha(tint, 1);
            const QRectF plate(x, midY - 12, c.buttonWidth, 24);
            QPainterPath shape;
            shape.addRoundedRect(plate.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
            p.fillPath(shape, fill);
            p.strokePath(shape, QPen(border, 1));
            if (action.systemImage)
                Symbols::draw(p, *action.systemImage, QRectF(plate.center() - QPointF(5.5, 5.5), QSizeF(11, 11)),
                              foreground);
            else
                TextImage::draw(p, action.label, f.button, foreground, QRectF(x, plate.y() + 5, c.buttonWidth, 15),
                                Qt::AlignHCenter);
            x += c.buttonWidth + 4;
        }
    }
    return image;
}

QSGNode* TrackCellView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QQuickWindow* win = window();
    if (!win)
        return old;
    // No opacity layers: the software renderer misplaces them in items that come and go,
    // so fading parts carry their opacity in their colour or pixels.
    struct Nodes : QSGNode {
        QSGRectangleNode* accent = nullptr;
        QSGImageNode* content = nullptr;
        QSGImageNode* cover = nullptr;
        QSGImageNode* match = nullptr;
        QString coverKey;
        QString matchKey;
    };
    auto* nodes = static_cast<Nodes*>(old);
    if (!nodes) {
        nodes = new Nodes;
        nodes->accent = rectangleNode(nodes, {}, accentOrange);
        nodes->content = imageNode(nodes, {}, {});
        nodes->cover = imageNode(nodes, {}, {});
        nodes->match = imageNode(nodes, {}, {});
    }
    const double h = height(), midY = h / 2;
    const qreal scale = backingScale();
    if (m_dirty) {
        m_dirty = false;
        ++m_drawings;
        setImage(win, nodes->content, renderContent(scale));
    }
    nodes->content->setRect(QRectF(0, 0, width(), h));
    nodes->accent->setColor(withAlpha(accentOrange, m_accent));
    nodes->accent->setRect(m_accent > 0 ? QRectF(0, midY - 9, 3, 18) : QRectF());

    // The thumbnail over the placeholder, rounded like it.
    const double s = coverSize(m_density);
    if (s > 0 && !m_cover.isNull()) {
        const QString coverKey = QStringLiteral("%1|%2|%3|%4").arg(m_cover.cacheKey()).arg(s).arg(scale).arg(m_coverOpacity);
        if (nodes->coverKey != coverKey) {
            nodes->coverKey = coverKey;
            QImage rounded = canvas(QSizeF(s, s), scale);
            QPainter p(&rounded);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            QPainterPath clip;
            clip.addRoundedRect(QRectF(0, 0, s, s), 6, 6);
            p.setClipPath(clip);
            p.setOpacity(m_coverOpacity);
            // Fill the square, cropping the longer side.
            const QSizeF source = m_cover.size();
            const double side = std::min(source.width(), source.height());
            p.drawImage(QRectF(0, 0, s, s), m_cover,
                        QRectF((source.width() - side) / 2, (source.height() - side) / 2, side, side));
            p.end();
            setImage(win, nodes->cover, rounded);
        }
        nodes->cover->setRect(QRectF(8, midY - s / 2, s, s));
    } else {
        nodes->cover->setRect({});
    }

    // The match dot sits on the cover's corner, above the thumbnail.
    if (s > 0 && m_row && m_row->match != TrackBrowserMatch::none) {
        const bool dark = darkScheme(this);
        const QString key = QStringLiteral("%1|%2|%3").arg(int(m_row->match)).arg(dark).arg(scale);
        if (key != nodes->matchKey) {
            nodes->matchKey = key;
            const QColor colour = Palette::color(
                m_row->match == TrackBrowserMatch::tempo ? Palette::Role::warning : Palette::Role::success, dark);
            QImage dot = canvas(QSizeF(9, 9), scale);
            QPainter p(&dot);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(colour);
            p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.55f), 1));
            p.drawEllipse(QRectF(0.5, 0.5, 8, 8));
            p.end();
            setImage(win, nodes->match, dot);
        }
        nodes->match->setRect(QRectF(8 + s - 6, midY + s / 2 - 6, 9, 9));
    } else {
        nodes->match->setRect({});
    }
    return nodes;
}

}  // namespace marovelle
