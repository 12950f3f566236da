#include "Nuvlo_Capture/AISession/ConversationListView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>

#include <unordered_map>

#include "Nuvlo_Capture/AISession/MessageRowView.h"
#include "OrvaneUI/Style/Environment.h"
#include "OrvaneUI/Layout/LayoutValues.h"

namespace nuvlo::capture {

namespace {

// Rows built per step while the user scrolls up, and the time a step may take, so that no frame
// builds more than a handful; the rest follows in the next steps.
constexpr int kRowsPerStep = 6;
constexpr qint64 kStepBudgetNs = 3'000'000;
constexpr int kFrameMs = 16;
// Deeper than a message row's nesting of layouts (row, card, frames, element views).
constexpr int kLayoutSettleRounds = 6;

// The top edge of the list fades into the window.
class FadeOverlay : public QWidget {
public:
    explicit FadeOverlay(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        QColor color = palette().color(QPalette::Window);
        gradient.setColorAt(0, color);
        color.setAlpha(0);
        gradient.setColorAt(1, color);
        painter.fillRect(rect(), gradient);
    }
};

}  // namespace

ConversationListView::ConversationListView(const AISessionServices* services, QWidget* parent)
    : QScrollArea(parent), services_(services) {
    setObjectName("conversationList");
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column_ = new QWidget;
    column_->setObjectName("conversationColumn");
    setWidget(column_);
    viewport()->setBackgroundRole(QPalette::Window);
    fade_ = new FadeOverlay(viewport());
    fade_->raise();
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scrolled(); });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (stickToBottom_ && !scrollAnimation_) scrollToBottomNow();
    });
}

ConversationListView::~ConversationListView() = default;

bool ConversationListView::isAtBottom() const {
    const QScrollBar* bar = verticalScrollBar();
    return bar->value() >= bar->maximum() - 4;
}

QWidget* ConversationListView::rowOf(const std::string& messageID) const {
    for (int i = 0; i < builtCount_; ++i) {
        if (entries_[std::size_t(i)].id == messageID) return entries_[std::size_t(i)].row;
    }
    return nullptr;
}

std::vector<QWidget*> ConversationListView::builtRows() const {
    std::vector<QWidget*> rows;
    for (int i = 0; i < builtCount_; ++i) rows.push_back(entries_[std::size_t(i)].row);
    return rows;
}

void ConversationListView::build(Entry& entry) {
    entry.row = new MessageRowView(entry.message, services_, column_);
    entry.row->ensurePolished();
    entry.row->show();
    // A new row's nested layouts settle level by level, each passing a layout request to its
    // parent in a turn of its own. Settled here, before the list watches the row, the row is
    // measured once instead of again on every level's request.
    for (int round = 0; round < kLayoutSettleRounds; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    entry.row->installEventFilter(this);
    entry.measuredWidth = -1;
}

void ConversationListView::dropRow(Entry& entry) {
    if (!entry.row) return;
    entry.row->removeEventFilter(this);
    entry.row->hide();
    entry.row->deleteLater();
    entry.row = nullptr;
    entry.measuredWidth = -1;
}

int ConversationListView::measure(Entry& entry, int width) {
    if (entry.measuredWidth != width) {
        QWidget* row = entry.row;
        const int height = row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
        entry.height = std::max(height, 0);
        entry.measuredWidth = width;
    }
    return entry.height;
}

void ConversationListView::relayout() {
    relayoutPending_ = false;
    inRelayout_ = true;
    const int width = viewport()->width();
    if (width != publishedWidth_) {
        // The rows lay out against the list's width (images take a share of it).
        publishedWidth_ = width;
        orvane::ui::setEnvironment<orvane::ui::ContainerWidthKey>(column_, width);
    }
    int total = kTopAnchorHeight + kBottomAnchorHeight;
    for (int i = 0; i < builtCount_; ++i) total += measure(entries_[std::size_t(i)], width);
    const int height = std::max(total, viewport()->height());
    column_->resize(width, height);
    int y = height - kBottomAnchorHeight;
    for (int i = 0; i < builtCount_; ++i) {
        Entry& entry = entries_[std::size_t(i)];
        y -= entry.height;
        entry.row->setGeometry(0, y, width, entry.height);
    }
    fade_->setGeometry(0, 0, viewport()->width(), kFadeHeight);
    fade_->raise();
    inRelayout_ = false;
    if (stickToBottom_ && !scrollAnimation_) scrollToBottomNow();
}

void ConversationListView::scheduleRelayout() {
    if (relayoutPending_) return;
    relayoutPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (!relayoutPending_) return;
        const int before = column_->height();
        const int value = verticalScrollBar()->value();
        relayout();
        // Scrolled up, a change above keeps what is on screen where it is.
        if (!stickToBottom_ && value > 0 && column_->height() != before) {
            inRelayout_ = true;
            verticalScrollBar()->setValue(value);
            inRelayout_ = false;
        }
    });
}

void ConversationListView::setMessages(const std::vector<Message>& messages) {
    std::vector<Entry> fresh;
    fresh.reserve(messages.size());
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) fresh.push_back(Entry{it->id(), *it});

    std::unordered_map<std::string, std::size_t> oldIndex;
    for (std::size_t i = 0; i < entries_.size(); ++i) oldIndex.emplace(entries_[i].id, i);

    // Everything up to the oldest row built before stays built; at the bottom, only the rows
    // that cover the screens kept (none is built anew only to be let go).
    int keepBuilt = 0;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        const auto found = oldIndex.find(fresh[i].id);
        if (found != oldIndex.end() && int(found->second) < builtCount_) keepBuilt = int(i) + 1;
    }
    const int width = viewport()->width();
    const int keptHeight = keepsOnlyNewestRows() ? keptHeightAtBottom() : 0;
    int builtHeight = 0;
    for (int i = 0; i < keepBuilt; ++i) {
        if (keptHeight > 0 && builtHeight >= keptHeight) {
            keepBuilt = i;
            break;
        }
        Entry& entry = fresh[std::size_t(i)];
        const auto found = oldIndex.find(entry.id);
        if (found != oldIndex.end() && int(found->second) < builtCount_) {
            Entry& old = entries_[found->second];
            if (old.row && old.message == entry.message) {
                entry.row = std::exchange(old.row, nullptr);
                entry.height = old.height;
                entry.measuredWidth = old.measuredWidth;
            }
        }
        if (!entry.row) build(entry);
        builtHeight += measure(entry, width);
    }
    for (auto& old : entries_) dropRow(old);
    entries_ = std::move(fresh);
    builtCount_ = keepBuilt;

    // At least a screen and a half of rows from the newest up.
    const int wanted = viewport()->height() * 3 / 2;
    while (builtCount_ < int(entries_.size()) && builtHeight < wanted) {
        Entry& entry = entries_[std::size_t(builtCount_)];
        build(entry);
        ++builtCount_;
        builtHeight += measure(entry, width);
    }
    relayout();
    QTimer::singleShot(0, this, [this] { scrolled(); });
}

void ConversationListView::setCanLoadOlder(bool canLoadOlder) {
    const bool changed = canLoadOlder != canLoadOlder_;
    canLoadOlder_ = canLoadOlder;
    if (changed && canLoadOlder) QTimer::singleShot(0, this, [this] { scrolled(); });
}

void ConversationListView::clear() {
    for (auto& entry : entries_) dropRow(entry);
    entries_.clear();
    builtCount_ = 0;
    stickToBottom_ = true;
    relayout();
}

void ConversationListView::rebuildRows() {
    for (int i = 0; i < builtCount_; ++i) {
        Entry& entry = entries_[std::size_t(i)];
        dropRow(entry);
        build(entry);
    }
    relayout();
}

void ConversationListView::scrollToBottomNow() { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); }

void ConversationListView::scrollToNewest() {
    if (scrollAnimation_) scrollAnimation_->stop();
    auto* animation = new QPropertyAnimation(verticalScrollBar(), "value", this);
    animation->setDuration(kScrollToNewestMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(verticalScrollBar()->value());
    animation->setEndValue(verticalScrollBar()->maximum());
    connect(animation, &QPropertyAnimation::finished, this, [this] {
        stickToBottom_ = true;
        scrollToBottomNow();
    });
    scrollAnimation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ConversationListView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    relayout();
    QTimer::singleShot(0, this, [this] { scrolled(); });
}

bool ConversationListView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        for (int i = 0; i < builtCount_; ++i) {
            if (entries_[std::size_t(i)].row == watched) {
                entries_[std::size_t(i)].measuredWidth = -1;
                scheduleRelayout();
                break;
            }
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

int ConversationListView::keptHeightAtBottom() const { return viewport()->height() * kScreensKeptAtBottom; }

// Not while the newest message is being scrolled to (the rows above are moving through the view)
// nor while the scroll bar is held (its range would change under the pointer).
bool ConversationListView::keepsOnlyNewestRows() const {
    return stickToBottom_ && !scrollAnimation_ && viewport()->height() > 0 && !verticalScrollBar()->isSliderDown();
}

bool ConversationListView::dropRowsFarUp() {
    if (!keepsOnlyNewestRows()) return false;
    const int width = viewport()->width();
    const int keptHeight = keptHeightAtBottom();
    int height = 0;
    int keep = 0;
    while (keep < builtCount_ && height < keptHeight) height += measure(entries_[std::size_t(keep++)], width);
    if (keep >= builtCount_) return false;
    for (int i = keep; i < builtCount_; ++i) dropRow(entries_[std::size_t(i)]);
    builtCount_ = keep;
    return true;
}

void ConversationListView::scrolled() {
    if (inRelayout_) return;
    if (!scrollAnimation_) stickToBottom_ = isAtBottom();
    // Back at the bottom after a scroll through older rows: they go again.
    if (dropRowsFarUp()) {
        relayout();
        return;
    }
    if (verticalScrollBar()->value() > viewport()->height()) return;
    if (builtCount_ < int(entries_.size())) {
        extendUpwards();
    } else if (verticalScrollBar()->value() <= kTopAnchorHeight && canLoadOlder_ && onLoadOlder) {
        onLoadOlder();
    }
}

void ConversationListView::extendUpwards() {
    const int width = viewport()->width();
    const int wanted = viewport()->height();
    int added = 0;
    int rows = 0;
    QElapsedTimer spent;
    spent.start();
    while (builtCount_ < int(entries_.size()) && added < wanted && rows < kRowsPerStep &&
           (rows == 0 || spent.nsecsElapsed() < kStepBudgetNs)) {
        Entry& entry = entries_[std::size_t(builtCount_)];
        build(entry);
        ++builtCount_;
        ++rows;
        added += measure(entry, width);
    }
    const int before = column_->height();
    const int value = verticalScrollBar()->value();
    relayout();
    // The rows went in above what is on screen: keep it where it was.
    if (!stickToBottom_) {
        inRelayout_ = true;
        verticalScrollBar()->setValue(value + (column_->height() - before));
        inRelayout_ = false;
    }
    // Still near the top: the next rows come in the next frame, not in this one.
    if (verticalScrollBar()->value() <= viewport()->height()) QTimer::singleShot(kFrameMs, this, [this] { scrolled(); });
}

}  // namespace nuvlo::capture
