/*
 * Shows a scrolling column of cells and opens the selected id as a card above the blurred list,
 * moving it between the cell's frame and the centre. Clicks, Escape and select() write the
 * selection and then call present(), while an owner's change reaches present() through the
 * subscription, without animation. present() sets up the card and the frame timer, placeCard()
 * moves it, and finishClosing() restores the row. shown_ and closing_ record which card is up and
 * whether it is on its way back.
 */
#include "OrvaneUI/Lists/ModelListView.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include "NuvloRuntime/Logging.h"
#include "OrvaneUI/Buttons/CircularProgressView.h"
#include "OrvaneUI/Style/Environment.h"

namespace orvane::ui {
namespace {

constexpr const char* kModelIdProperty = "orvaneModelId";

// Moves position and size in step: an x going from 10 to 110 is 35 at t = 0.25.
QRect interpolated(const QRect& from, const QRect& to, qreal t) {
    const auto mix = [t](int a, int b) { return qRound(a + (b - a) * t); };
    return QRect(mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
                 mix(from.height(), to.height()));
}

}  // namespace

ModelListView::ModelListView(QStringList ids, ViewBuilder cellView, ViewBuilder detailView, QWidget* parent)
    : ModelListView(std::move(ids), nullptr, std::move(cellView), std::move(detailView), parent) {}

ModelListView::ModelListView(QStringList ids, ModelSelection* selection, ViewBuilder cellView, ViewBuilder detailView,
                             QWidget* parent)
    : QWidget(parent), bound_(selection), cellView_(std::move(cellView)), detailView_(std::move(detailView)) {
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    area_ = new QScrollArea(this);
    area_->setWidgetResizable(true);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column_ = new QWidget;
    column_->setAutoFillBackground(false);
    auto* columnLayout = new QVBoxLayout(column_);
    columnLayout->setContentsMargins(kCardPadding, 0, kCardPadding, 0);
    progress_ = new CircularProgressView(column_);
    progress_->size(32).lineWidth(3);
    progress_->hide();
    columnLayout->addWidget(progress_, 0, Qt::AlignHCenter);
    area_->setWidget(column_);
    area_->viewport()->setAutoFillBackground(false);
    layout->addWidget(area_);
    // The effect covers the scroll area; the backdrop is its sibling, so the card on it stays
    // sharp.
    blur_ = new QGraphicsBlurEffect(area_);
    blur_->setEnabled(false);
    area_->setGraphicsEffect(blur_);

    backdrop_ = new QWidget(this);
    backdrop_->installEventFilter(this);
    backdrop_->hide();

    build(std::move(ids));
    if (bound_) {
        subscription_ = bound_->subscribe([this](const std::optional<QString>& id) {
            // The owner's own change: shown at once. The list's writes show themselves.
            if (!writing_) present(id, false);
        });
        present(bound_->get(), false);
    }
}

void ModelListView::build(QStringList ids) {
    ids_ = std::move(ids);
    auto* columnLayout = static_cast<QVBoxLayout*>(column_->layout());
    for (const QString& id : ids_) {
        if (rows_.count(id)) continue;  // one row per identity
        Row row;
        row.slot = new QWidget(column_);
        auto* slotLayout = new QVBoxLayout(row.slot);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        row.cell = cellView_ ? cellView_(id) : new QWidget;
        row.cell->setProperty(kModelIdProperty, id);
        row.cell->installEventFilter(this);
        row.cell->setCursor(Qt::PointingHandCursor);
        // Takes the cell's place in the slot while the card is open, so the rows below do not move
        // up.
        row.gap = new QWidget(row.slot);
        row.gap->setFixedHeight(cellHeight_);
        row.gap->hide();
        slotLayout->addWidget(row.cell);
        slotLayout->addWidget(row.gap);
        columnLayout->addWidget(row.slot);
        rows_.emplace(id, row);
    }
    columnLayout->addStretch();
}

ModelListView& ModelListView::refreshable(std::function<QCoro::Task<void>()> action) {
    config_->refreshable = std::move(action);
    if (config_->refreshable) setEnvironment<RefreshActionKey>(column_, config_->refreshable);
    return *this;
}

ModelListView& ModelListView::refreshOnAppear(bool value) {
    config_->refreshOnAppear = value;
    return *this;
}

std::optional<QString> ModelListView::selection() const { return bound_ ? bound_->get() : current_; }

// writing_ keeps the subscription from presenting this change without animation while set() runs;
// the animated present() comes afterwards. current_ is what selection() returns when nothing is
// bound.
void ModelListView::select(std::optional<QString> id) {
    if (bound_) {
        writing_ = true;
        bound_->set(id);
        writing_ = false;
    }
    current_ = id;
    present(id, true);
}

QWidget* ModelListView::cell(const QString& id) const {
    const auto row = rows_.find(id);
    return row == rows_.end() || row->second.cell->isHidden() ? nullptr : row->second.cell;
}

QWidget* ModelListView::placeholder(const QString& id) const {
    const auto row = rows_.find(id);
    return row == rows_.end() || row->second.gap->isHidden() ? nullptr : row->second.gap;
}

qreal ModelListView::blurRadius() const { return blur_->isEnabled() ? blur_->blurRadius() : 0; }

void ModelListView::present(std::optional<QString> id, bool animated) {
    // Asking for the shown id again does nothing unless its card is closing: then the closing is
    // finished at once and the card opens afresh.
    if (id == shown_ && !closing_) return;
    if (!id) {
        if (!shown_ || closing_) return;
        if (!animated || !isVisible()) {
            finishClosing();
            return;
        }
        // Back into the cell's frame; the cell comes back once the card is there.
        closing_ = true;
        auto& clock = animationClock(this);
        opened_.animateTo(0, clock.now(), kCardAnimation, TimingCurve::easeInOut);
        frames_ = clock.scheduleRepeating(FrameTicker::kFrameInterval, [this] { placeCard(); });
        return;
    }
    if (shown_) finishClosing();  // another card, or an owner's change: the old one goes at once
    shown_ = id;
    if (const auto row = rows_.find(*id); row != rows_.end()) {
        row->second.cell->hide();
        row->second.gap->show();
    }
    card_ = detailView_ ? detailView_(*id) : new QWidget;
    // The backdrop covers the whole list, so the card's geometry is in the list's own coordinates.
    // setParent() leaves a widget hidden, hence the show() below.
    card_->setParent(backdrop_);
    auto* shadow = new QGraphicsDropShadowEffect(card_);
    shadow->setColor(QColor(0, 0, 0, qRound(0.33 * 255)));
    shadow->setBlurRadius(50);
    shadow->setOffset(0, 0);
    card_->setGraphicsEffect(shadow);
    card_->show();
    backdrop_->setGeometry(rect());
    backdrop_->show();
    backdrop_->raise();
    blur_->setEnabled(true);
    // Showing the gap only marks the layouts as due; activating them now gives the gap its frame
    // before placeCard() reads it as the starting point.
    layout()->activate();
    column_->layout()->activate();
    auto& clock = animationClock(this);
    if (animated && isVisible()) {
        opened_.jumpTo(0);
        opened_.animateTo(1, clock.now(), kCardAnimation, TimingCurve::easeInOut);
        frames_ = clock.scheduleRepeating(FrameTicker::kFrameInterval, [this] { placeCard(); });
    } else {
        opened_.jumpTo(1);
        frames_.cancel();
    }
    // Places the card without waiting for the first tick; when nothing is animated there is no
    // tick to do it.
    placeCard();
}

// The card takes its size hint, raised to its minimum hint and cut to the padded room.
// QRect::center() of a room from 0 with width 100 is 49, so a card 40 wide starts at 49 - 20 + 1 =
// 30, with 30 left on both sides.
QRect ModelListView::cardTarget() const {
    if (!card_) return {};
    const QRect room = rect().adjusted(kCardPadding, kCardPadding, -kCardPadding, -kCardPadding);
    const QSize size = card_->sizeHint().expandedTo(card_->minimumSizeHint()).boundedTo(room.size());
    return QRect(QPoint(room.center().x() - size.width() / 2 + 1, room.center().y() - size.height() / 2 + 1), size);
}

QRect ModelListView::sourceFrame() const {
    if (shown_) {
        if (const auto row = rows_.find(*shown_); row != rows_.end()) {
            const QWidget* gap = row->second.gap;
            return QRect(gap->mapTo(this, QPoint(0, 0)), gap->size());
        }
    }
    return cardTarget();  // a model without a row opens in place
}

// At t = 0 the card lies on its source frame with no blur, at 1 on its target with full blur. Both
// frames are computed anew on each call, so scrolling or resizing midway is followed. The end of
// the motion stops the ticks and, for a closing card, leads to the cleanup.
void ModelListView::placeCard() {
    const auto now = animationClock(this).now();
    const qreal t = opened_.valueAt(now);
    blur_->setBlurRadius(kBlurRadius * t);
    if (card_) card_->setGeometry(interpolated(sourceFrame(), cardTarget(), t));
    if (!opened_.isMovingAt(now)) {
        frames_.cancel();
        if (closing_) finishClosing();
    }
}

// Also serves as the way out without animation and as the cleanup before another card opens.
// shown_ is reset after the row lookup, which needs it.
void ModelListView::finishClosing() {
    frames_.cancel();
    closing_ = false;
    delete card_;
    card_ = nullptr;
    backdrop_->hide();
    blur_->setEnabled(false);
    blur_->setBlurRadius(0);
    if (shown_) {
        if (const auto row = rows_.find(*shown_); row != rows_.end()) {
            row->second.gap->hide();
            row->second.cell->show();
        }
    }
    shown_.reset();
    opened_.jumpTo(0);
}

bool ModelListView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* release = static_cast<QMouseEvent*>(event);
        auto* widget = static_cast<QWidget*>(watched);
        // A release outside the widget's rect does not count, so pressing and dragging off cancels
        // the click.
        if (release->button() == Qt::LeftButton && widget->rect().contains(release->position().toPoint())) {
            if (watched == backdrop_) {
                if (!card_ || !card_->geometry().contains(release->position().toPoint())) select(std::nullopt);
                return true;
            }
            const QVariant id = widget->property(kModelIdProperty);
            if (id.isValid()) {
                select(id.toString());
                return true;
            }
        }
    }
    // The first cell sets the gap height for all rows: when it is laid out 72 high, each gap
    // becomes 72.
    if (event->type() == QEvent::Resize && !ids_.isEmpty()) {
        const auto first = rows_.find(ids_.first());
        if (first != rows_.end() && watched == first->second.cell) {
            cellHeight_ = first->second.cell->height();
            for (auto& [id, row] : rows_) row.gap->setFixedHeight(cellHeight_);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ModelListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The backdrop is in no layout, so it has to follow the list's size by hand; the card's target
    // depends on that size too.
    backdrop_->setGeometry(rect());
    if (card_) placeCard();
}

void ModelListView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && selection()) {
        select(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

void ModelListView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window, and
    // starts no refresh.
    if (event->spontaneous()) return;
    if (!config_->refreshable || !config_->refreshOnAppear) return;
    runRefresh(QPointer<ModelListView>(this), config_->refreshable);
}

void ModelListView::setRefreshing(bool refreshing) {
    initialRefresh_ = refreshing;
    progress_->setVisible(refreshing);
}

// Static and holding a QPointer, because the list may be deleted while the action runs; the
// pointer is checked again after the wait. action is a copy, so its captures last as long as the
// coroutine.
QCoro::Task<void> ModelListView::runRefresh(QPointer<ModelListView> self, std::function<QCoro::Task<void>()> action) {
    if (self) self->setRefreshing(true);
    try {
        co_await action();
    } catch (const std::exception& error) {
        nuvlo::runtime::logError(*nuvlo::runtime::logger("ModelListView"), error, "Refresh failed");
    }
    if (self) self->setRefreshing(false);
}

}  // namespace orvane::ui
