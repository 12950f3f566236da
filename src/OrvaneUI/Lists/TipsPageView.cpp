/*
 * Assembles the tips pager: one content page per item, with a single set of controls laid over all
 * of them. Pages and controls never call each other; both listen to the shared PageViewProxy,
 * whose current page starts and stops the videos and updates the counter. Geometry is computed by
 * hand on resize instead of by layouts. The pages after the cover and the controls both split the
 * height at three quarters, so those two computations must change together.
 */
#include "OrvaneUI/Lists/TipsPageView.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "NuvloRuntime/Logging.h"
#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"
#include "OrvaneUI/Images/ImageLoadError.h"
#include "OrvaneUI/Images/RemoteImageLoader.h"
#include "OrvaneUI/LateViews/VideoView.h"
#include "OrvaneUI/Lists/HPageView.h"
#include "OrvaneUI/Lists/PageViewButtons.h"
#include "OrvaneUI/Style/Animation.h"
#include "OrvaneUI/Style/Environment.h"
#include "OrvaneUI/Style/KitColors.h"

namespace orvane::ui {
namespace {

constexpr int kTextColumnWidth = 600;

QFont boldFont(const QFont& base, qreal pointSize) {
    QFont font = base;
    font.setPointSizeF(pointSize);
    font.setBold(true);
    return font;
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    return label;
}

// A chevron on a rounded, translucent backing that thickens while hovered.
class ChevronLabel final : public QWidget {
public:
    ChevronLabel(bool pointsLeft, QWidget* parent = nullptr) : QWidget(parent), left_(pointsLeft) {
        // An 8 by 30 glyph with 6 and 10 of padding gives 20 by 50; the glyph rectangle in
        // paintEvent repeats these numbers and has to match.
        setFixedSize(8 + 2 * 6, 30 + 2 * 10);
        // Makes Qt deliver the hover events that event() turns into hovered_.
        setAttribute(Qt::WA_Hover);
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
            hovered_ = event->type() == QEvent::HoverEnter;
            update();
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(windowBackgroundColor(), hovered_ ? 0.95 : 0.55));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        QPen pen(withOpacity(textColor(), 0.9), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        const QRectF glyph(6, 10, 8, 30);
        QPainterPath chevron;
        // The direction only swaps the two x values: pointing left, the line runs (14, 16), (6,
        // 25), (14, 34); pointing right, it starts and ends at x = 6 with its tip at 14.
        const qreal tip = left_ ? glyph.left() : glyph.right();
        const qreal back = left_ ? glyph.right() : glyph.left();
        chevron.moveTo(back, glyph.top() + 6);
        chevron.lineTo(tip, glyph.center().y());
        chevron.lineTo(back, glyph.bottom() - 6);
        painter.drawPath(chevron);
    }

private:
    bool left_;
    bool hovered_ = false;
};

}  // namespace

TipsPictureView::TipsPictureView(std::optional<QString> image, QWidget* parent) : QWidget(parent) {
    if (!image) return;
    if (image->startsWith("http")) {
        const QUrl url(*image, QUrl::StrictMode);
        if (url.isValid() && !url.host().isEmpty()) {
            if (url.scheme() == u"https") remote_ = url;  // plain http is never fetched
            // An http address stops here too, with neither remote_ nor picture_ set, so the area
            // stays blank instead of the text being tried as a resource name.
            return;
        }
        // Not an address after all: a resource name, as any other text.
    }
    // "intro.png" becomes ":/intro.png", while a name already starting with a colon is used as it
    // stands. A resource that cannot be read gives a null image, which paints nothing.
    picture_ = QImage(image->startsWith(u':') ? *image : ":/" + *image);
}

void TipsPictureView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!remote_ || loading_ || !picture_.isNull()) return;
    RemoteImageLoader* loader = environment<RemoteImageLoaderKey>(this);
    if (!loader) return;
    // Set only once a loader was found, so a show without one leaves a later show free to try. It
    // is never cleared, so a failed load is not repeated.
    loading_ = true;
    // The lambda takes parameters and captures nothing: parameters are kept in the coroutine's
    // frame, while captures would die with the temporary lambda at the first suspension. The view
    // may be destroyed during the load, hence the weak pointer tested after it.
    [](QPointer<TipsPictureView> self, RemoteImageLoader* loader, QUrl url) -> QCoro::Task<void> {
        try {
            QImage image = co_await loader->load(url);
            if (self) {
                self->picture_ = std::move(image);
                self->update();
            }
        } catch (const ImageLoadError& error) {
            // A picture that does not load leaves the media area empty.
            nuvlo::runtime::logger("TipsPageView")->info("Tip picture not loaded: {}", error.what());
        }
    }(QPointer<TipsPictureView>(this), loader, *remote_);
}

void TipsPictureView::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fill the area, cropping what lies beyond it.
    const QSize filled = picture_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    // The offset is negative on the axis that overflows, which crops both sides equally: a 200 by
    // 100 picture in a 300 by 300 area grows to 600 by 300 and is drawn from x = -150.
    painter.drawImage(QRect(QPoint((width() - filled.width()) / 2, (height() - filled.height()) / 2), filled), picture_);
}

MacTipsPageViewContent::MacTipsPageViewContent(PageViewProxy& proxy, int index, MacTipsPageViewItem item,
                                               QWidget* parent)
    : QWidget(parent), index_(index), item_(std::move(item)) {
    // An item with both an image and a video shows the image; with neither, media_ stays null and
    // placeChildren skips it.
    if (item_.image) {
        media_ = new TipsPictureView(item_.image, this);
    } else if (item_.video) {
        video_ = new VideoView(VideoView::isPlayableSource(*item_.video) ? *item_.video : QUrl(), this);
        media_ = video_;
        // Every page of the pager is shown at once, side by side: the video stays hidden (so
        // neither Qt Multimedia nor a player is made) until the user first arrives on its page.
        video_->setVisible(proxy.currentPage() == index_);
        connect(&proxy, &PageViewProxy::currentPageChanged, this, &MacTipsPageViewContent::pageChanged);
    }
    title_ = plainLabel(item_.title, this);
    body_ = plainLabel(item_.body, this);
    if (index_ == 0) {
        // On the cover the title is the smaller line, 18 points above a 30 point text; later pages
        // turn this round with 20 and 16.
        title_->setFont(boldFont(font(), 18));
        body_->setFont(boldFont(font(), 30));
        title_->setAlignment(Qt::AlignHCenter);
        body_->setAlignment(Qt::AlignHCenter);
        for (QLabel* label : {title_, body_}) setForegroundColor(label, Qt::white);
    } else {
        title_->setFont(boldFont(font(), 20));
        QFont bodyFont = font();
        bodyFont.setPointSizeF(16);
        body_->setFont(bodyFont);
    }
    title_->raise();
    body_->raise();
}

void MacTipsPageViewContent::pageChanged(int page) {
    if (!video_) return;
    if (page == index_) {
        video_->show();
        QPointer<VideoView> video(video_);
        // The delay keeps a page that is only passed through from playing: leaving after 200 ms
        // cancels the timer before its 500 ms are up.
        playTimer_ = animationClock(this).schedule(kPlayDelay, [video] {
            if (video) video->play();
        });
    } else {
        // Without the cancel, a pending timer would start the video after the user had left. The
        // view is paused but not hidden again.
        playTimer_.cancel();
        video_->rewindAndPause();
    }
}

void MacTipsPageViewContent::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChildren();
}

void MacTipsPageViewContent::placeChildren() {
    const int w = width();
    const int h = height();
    if (index_ == 0) {
        if (media_) media_->setGeometry(rect());
        // The texts wrap, so their height depends on the width; a title that needs a second line
        // pushes the body down.
        const int titleHeight = title_->heightForWidth(w - 32);
        title_->setGeometry(16, 80, w - 32, titleHeight);
        body_->setGeometry(16, 80 + titleHeight + 6, w - 32, body_->heightForWidth(w - 32));
        return;
    }
    // On an 800 by 600 page the media is 450 high, the 600 wide column starts at x = 100 and the
    // title at y = 470. Below a width of 632 the column shrinks to keep 16 free on each side.
    const int mediaHeight = h * 3 / 4;
    if (media_) media_->setGeometry(0, 0, w, mediaHeight);
    const int column = std::min(kTextColumnWidth, w - 32);
    const int left = (w - column) / 2;
    const int titleHeight = title_->heightForWidth(column);
    title_->setGeometry(left, mediaHeight + 20, column, titleHeight);
    body_->setGeometry(left, mediaHeight + 20 + titleHeight + 6, column, body_->heightForWidth(column));
}

MacTipsPageViewControlller::MacTipsPageViewControlller(int itemCount, PageViewProxy& proxy, QWidget* parent)
    : QWidget(parent), itemCount_(itemCount), proxy_(proxy) {
    const PageAnimation animation{};
    prev_ = prevPageButton(proxy, animation, new ChevronLabel(true), this);
    next_ = nextPageButton(proxy, animation, new ChevronLabel(false), this);
    counter_ = new QLabel(this);
    counter_->setTextFormat(Qt::PlainText);
    QFont footnote = font();
    footnote.setPointSizeF(footnote.pointSizeF() * 0.85);
    counter_->setFont(footnote);
    followForegroundColor(counter_, secondaryLabelColor);
    // follow() casts this effect back without a check, so it must be in place before the first
    // call and must not be replaced by another kind.
    counter_->setGraphicsEffect(new QGraphicsOpacityEffect(counter_));
    connect(&proxy, &PageViewProxy::currentPageChanged, this, &MacTipsPageViewControlller::follow);
    follow();
}

void MacTipsPageViewControlller::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    follow();
}

void MacTipsPageViewControlller::follow() {
    // Pages count from 0 and the cover is left out: with 5 items, page 1 reads "1 of 4" and the
    // last "4 of 4". The cover's "0 of 4" is made transparent below. The label is resized before
    // its size is used for placing.
    counter_->setText(tr("%1 of %2").arg(proxy_.currentPage()).arg(itemCount_ - 1));
    counter_->adjustSize();
    static_cast<QGraphicsOpacityEffect*>(counter_->graphicsEffect())->setOpacity(proxy_.currentPage() > 0 ? 1 : 0);
    const int w = width();
    const int h = height();
    // The controls share the lower quarter: chevrons in its middle, the counter at its foot.
    const int quarterTop = h * 3 / 4;
    // The chevrons sit half the counter's height above the quarter's middle. With a height of 800,
    // buttons 50 high and a counter 16 high, that is 600 + 75 - 8 = 667.
    const int chevronY = quarterTop + (h - quarterTop - prev_->sizeHint().height()) / 2 - counter_->height() / 2;
    prev_->setGeometry(QRect(QPoint(40, chevronY), prev_->sizeHint()));
    next_->setGeometry(QRect(QPoint(w - 40 - next_->sizeHint().width(), chevronY), next_->sizeHint()));
    counter_->move((w - counter_->width()) / 2, h - counter_->height() - 6);
}

HPageView* makeTipsPageView(const std::vector<MacTipsPageViewItem>& items, QWidget* parent) {
    auto* pager = HPageView::forEach(
        items,
        [](PageViewProxy* proxy, const MacTipsPageViewItem& item, int index) {
            return new MacTipsPageViewContent(*proxy, index, item);
        },
        parent);
    // The count is captured by value, so the builder does not depend on `items` still existing
    // when it runs.
    pager->overlayView([count = static_cast<int>(items.size())](PageViewProxy& proxy, QSize size) {
        auto* controls = new MacTipsPageViewControlller(count, proxy);
        controls->resize(size);
        return controls;
    });
    return pager;
}

}  // namespace orvane::ui
