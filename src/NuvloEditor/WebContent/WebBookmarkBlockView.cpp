/*
 * Draws a bookmarked page as a clickable card with title, description and cover. Showing the card
 * calls startFetch(), which takes the page's facts from the memo or starts BookmarkFetch::run();
 * both ways end in applyFacts(), which updates the text and then loads the cover image.
 * generation_ ties these steps together: it goes up on each show with a URL and on each hide, and
 * a result carrying an older number is dropped.
 */
#include "NuvloEditor/WebContent/WebBookmarkBlockView.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent/QtConcurrentRun>
#include <QtMath>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include "NuvloEditor/LinkOpening.h"
#include "NuvloEditor/WebContent/ShimmerBox.h"
#include "NuvloEditor/WebContent/WebPageFactsMemo.h"
#include "NuvloRuntime/Logging.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Images/RemoteImageTask.h"
#include "Platform/Network/WebPageFetcher.h"

namespace nuvlo::editor {

namespace {

constexpr int kTitlePixelSize = 17;
constexpr int kDescriptionPixelSize = 11;
constexpr int kSpacing = 8;
// The widest a cover is ever shown, in multiples of its height (the card gives it a third of its
// width at most).
constexpr int kWidestCover = 8;

QFont sizedFont(QFont font, int pixelSize, bool bold) {
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

}  // namespace

// The fetch runs on the main thread's event loop (the network is asynchronous), the page is
// read on a worker (a hostile page may take long to read), and the facts go to the card on the
// main thread, only while the card exists and is still showing the same appearance, and to the
// fetcher's memo.
struct BookmarkFetch {
    // Parameters are taken by value because the coroutine goes on after startFetch() has returned.
    // The card and the fetcher are guarded pointers since either may be deleted while it waits.
    static QCoro::Task<void> run(QPointer<WebBookmarkBlockView> card, QPointer<platform::WebPageFetcher> fetcher, QUrl url,
                                 int generation) {
        std::optional<WebPageFacts> facts;
        try {
            QCoro::Task<platform::FetchedWebPage> fetching = fetcher->fetch(url);
            const platform::FetchedWebPage page = co_await std::move(fetching);
            // Named rather than a temporary inside the co_await expression: such a temporary was
            // destroyed twice here (GCC 12).
            QFuture<WebPageFacts> reading = QtConcurrent::run([body = page.body] { return readWebPageFacts(body); });
            facts = co_await reading;
            // Kept even when the card is gone or hidden by now, so the next showing of this
            // address needs no fetch.
            if (fetcher) WebPageFactsMemo::of(*fetcher).keep(url, *facts);
        } catch (const platform::WebPageFetchError& error) {
            // `facts` stays empty after a failed fetch, so the card keeps what it showed before.
            runtime::logger("WebBookmark")->debug("No preview of a bookmarked page: {}", error.what());
        }
        if (!card || card->generation_ != generation) co_return;
        // Failures count as well, and fetchFinished is emitted for them too.
        ++card->finishedFetches_;
        if (facts) card->applyFacts(std::move(*facts));
        emit card->fetchFinished();
    }
};

WebBookmarkBlockView::WebBookmarkBlockView(core::NuvloBlock::WebBookmarkBlock block, platform::WebPageFetcher* fetcher,
                                           QWidget* parent)
    : BlockWidget(parent), block_(std::move(block)), fetcher_(fetcher) {
    setObjectName(QStringLiteral("webBookmarkBlock"));
    setAttribute(Qt::WA_Hover);
    // The placeholder is a child of the card, which deletes it.
    coverPlaceholder_ = new ShimmerBox({}, this);
    if (!block_.userDefinedValue.url) {
        coverPlaceholder_->hide();
    } else {
        setCursor(Qt::PointingHandCursor);
    }
}

// Without a URL the block takes no height, and paintEvent() draws nothing.
int WebBookmarkBlockView::heightFor(int) const {
    return block_.userDefinedValue.url ? kContentHeight + 2 * kPadding : 0;
}

// The cover's place at the right edge, at a fixed height. Its width follows the image's
// proportions, so a 1200 x 600 cover is twice as wide as high, but is held to a third of the inner
// width. Until a cover is there the frame is a square under the same limit.
QRect WebBookmarkBlockView::coverFrame() const {
    const QRect inner = rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
    int coverWidth = kContentHeight;
    if (cover_ && cover_->height() > 0) {
        coverWidth = kContentHeight * cover_->width() / cover_->height();
    }
    coverWidth = std::min(coverWidth, std::max(0, inner.width() / 3));
    // QRect::right() is the last column inside the rectangle, hence the + 1: with columns 0 to 299
    // and a cover 100 wide, the cover starts at 200 and ends flush at 299.
    return {inner.right() + 1 - coverWidth, inner.top(), coverWidth, kContentHeight};
}

void WebBookmarkBlockView::placeChildren(int) { coverPlaceholder_->setGeometry(coverFrame()); }

void WebBookmarkBlockView::showEvent(QShowEvent* event) {
    BlockWidget::showEvent(event);
    startFetch();
}

void WebBookmarkBlockView::hideEvent(QHideEvent* event) {
    BlockWidget::hideEvent(event);
    ++generation_;  // what is still on its way belongs to an appearance that is over
}

void WebBookmarkBlockView::startFetch() {
    const auto& url = block_.userDefinedValue.url;
    if (!url || !fetcher_) return;
    const QUrl address = QUrl(QString::fromStdString(url->string()), QUrl::StrictMode);
    // Raised before the memo is asked, so that a cover still loading for an earlier showing is
    // refused whichever way the new facts come.
    ++generation_;
    // Facts from the memo are applied before this call returns, with the same count and signal as
    // a finished fetch.
    if (auto known = WebPageFactsMemo::of(*fetcher_).find(address)) {
        ++finishedFetches_;
        applyFacts(std::move(*known));
        emit fetchFinished();
        return;
    }
    // The task is not kept: the coroutine runs on by itself, and the generation passed here
    // decides whether its result is still wanted.
    BookmarkFetch::run(QPointer<WebBookmarkBlockView>(this), fetcher_, address, generation_);
}

// Shows the new text at once with the placeholder in the cover's place. factsChanged is emitted
// now and a second time if a cover arrives.
void WebBookmarkBlockView::applyFacts(WebPageFacts facts) {
    facts_ = std::move(facts);
    cover_.reset();
    coverPlaceholder_->show();
    const QUrl coverURL(facts_.cover, QUrl::StrictMode);
    // An empty, invalid or relative cover address starts no load, and the placeholder remains.
    if (!facts_.cover.isEmpty() && coverURL.isValid() && !coverURL.isRelative()) {
        const int generation = generation_;
        orvane::ui::loadRemoteImage(this, coverURL, [this, generation](std::optional<QImage> image) {
            if (!image || generation != generation_) return;  // the shimmer stays
            // Kept at the size it is shown at: a page's cover may be thousands of pixels wide.
            const qreal scale = devicePixelRatioF();
            const QSize shown(qCeil(kWidestCover * kContentHeight * scale), qCeil(kContentHeight * scale));
            // Only ever shrinks: at scale 1 a 4000 x 2000 cover ends up kContentHeight high and
            // twice as wide, while a smaller one is kept as it is.
            if (image->width() > shown.width() || image->height() > shown.height()) {
                image = image->scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            }
            cover_ = std::move(image);
            coverPlaceholder_->hide();
            // The frame depends on the cover's proportions, so the hidden placeholder is moved to
            // the new frame too.
            placeChildren(width());
            update();
            emit factsChanged();
        });
    }
    placeChildren(width());
    update();
    emit factsChanged();
}

void WebBookmarkBlockView::paintEvent(QPaintEvent*) {
    if (!block_.userDefinedValue.url) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset centres the one-pixel border on the outermost pixels, so it is not cut
    // off at the widget's edge.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(card, orvane::ui::controlBackgroundColor());
    painter.setPen(orvane::ui::separatorColor());
    painter.drawPath(card);

    const QRect cover = coverFrame();
    if (cover_) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(cover, *cover_);
    }
    // The text ends kSpacing before the cover; on a very narrow card its width stops at 0 rather
    // than going negative.
    const QRect text(kPadding, kPadding, std::max(0, cover.left() - kSpacing - kPadding), kContentHeight);
    const QFont titleFont = sizedFont(font(), kTitlePixelSize, false);
    const QFont descriptionFont = sizedFont(font(), kDescriptionPixelSize, false);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics descriptionMetrics(descriptionFont);
    const int titleHeight = titleMetrics.height();
    const int blockHeight = titleHeight + 4 + descriptionMetrics.height();
    // Centres title, 4-pixel gap and description as one block. If the fonts make it taller than
    // the content area, it starts at the top.
    const int top = text.top() + std::max(0, (text.height() - blockHeight) / 2);
    // Outside text, drawn as plain text.
    painter.setFont(titleFont);
    painter.setPen(orvane::ui::primaryLabelColor());
    // simplified() folds line breaks and runs of spaces into single spaces, so a title spread over
    // several lines still fits the single line before it is elided.
    painter.drawText(QRect(text.left(), top, text.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     titleMetrics.elidedText(facts_.title.simplified(), Qt::ElideRight, text.width()));
    painter.setFont(descriptionFont);
    painter.setPen(orvane::ui::secondaryLabelColor());
    painter.drawText(QRect(text.left(), top + titleHeight + 4, text.width(), descriptionMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     descriptionMetrics.elidedText(facts_.description.simplified(), Qt::ElideRight, text.width()));
    // Painted last, so the tint lies over the text and the cover as well.
    if (hovered_) painter.fillPath(card, QColor(75, 0, 130, 51));  // indigo at 0.2
}

void WebBookmarkBlockView::mouseReleaseEvent(QMouseEvent* event) {
    const auto& url = block_.userDefinedValue.url;
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // dragging off the card before letting go opens nothing.
    if (url && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        openLink(QString::fromStdString(url->string()));
    }
}

void WebBookmarkBlockView::enterEvent(QEnterEvent* event) {
    BlockWidget::enterEvent(event);
    hovered_ = true;
    update();
}

void WebBookmarkBlockView::leaveEvent(QEvent* event) {
    BlockWidget::leaveEvent(event);
    hovered_ = false;
    update();
}

}  // namespace nuvlo::editor
