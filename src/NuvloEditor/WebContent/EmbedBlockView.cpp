#include "NuvloEditor/WebContent/EmbedBlockView.h"

#include <QMouseEvent>

#include <cmath>

#include "NuvloEditor/WebContent/EmbedLayout.h"
#include "NuvloEditor/WebContent/EmbedWebViews.h"
#include "NuvloEditor/WebContent/ShimmerBox.h"

namespace nuvlo::editor {

EmbedBlockView::EmbedBlockView(core::NuvloBlock::EmbedBlock block, EmbedWebViews* views, QWidget* parent)
    : BlockWidget(parent), block_(std::move(block)), views_(views) {
    setObjectName(QStringLiteral("embedBlock"));
    placeholder_ = new ShimmerBox(tr("Nuvlo Embed"), this);
    placeholder_->setObjectName(QStringLiteral("embedPlaceholder"));
    reveal_.setSingleShot(true);
    reveal_.setInterval(kRevealDelay);
    connect(&reveal_, &QTimer::timeout, this, [this] { setLoading(false); });
    if (views_) {
        // A view freed elsewhere: try again at the next paint, if this block is on screen.
        connect(views_, &EmbedWebViews::viewFreed, this, [this] {
            if (!webView_ && isVisible()) update();
        });
    }
}

EmbedBlockView::~EmbedBlockView() { dropWebView(); }

QWidget* EmbedBlockView::placeholder() const noexcept { return isLoading_ ? placeholder_ : nullptr; }

// Size reports come only from the tweet widget's observer, which is not loaded, so the page's
// width and height stay unknown and the formula runs with none.
int EmbedBlockView::heightFor(int width) const {
    const double webHeight = embedWebViewHeight(block_.userDefinedValue.height, width, std::nullopt, std::nullopt);
    return static_cast<int>(std::ceil(embedBlockHeight(webHeight)));
}

QRect EmbedBlockView::webViewFrame() const {
    const int blockHeight = heightForWidth(width());
    const int webHeight = static_cast<int>(
        std::ceil(embedWebViewHeight(block_.userDefinedValue.height, width(), std::nullopt, std::nullopt)));
    return {0, (blockHeight - webHeight) / 2, width(), webHeight};
}

void EmbedBlockView::placeChildren(int width) {
    (void)width;
    if (webView_) webView_->setGeometry(webViewFrame());
    placeholder_->setGeometry(rect());
    placeholder_->raise();
}

void EmbedBlockView::showEvent(QShowEvent* event) {
    BlockWidget::showEvent(event);
    update();
}

void EmbedBlockView::hideEvent(QHideEvent* event) {
    BlockWidget::hideEvent(event);
    dropWebView();
}

void EmbedBlockView::paintEvent(QPaintEvent*) {
    // Painted means on screen: the moment to get a live view, once the paint is over (making or
    // deleting web views while widgets paint is not allowed).
    if (webView_ || acquiring_ || unavailable_) return;
    acquiring_ = true;
    QMetaObject::invokeMethod(this, [this] {
        acquiring_ = false;
        if (isVisible() && !visibleRegion().isEmpty()) ensureWebView();
    }, Qt::QueuedConnection);
}

// Taps on the block do nothing (the page inside takes its own clicks).
void EmbedBlockView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void EmbedBlockView::ensureWebView() {
    if (!views_ || webView_) return;
    const QString markup = embedMarkup(QString::fromStdString(block_.userDefinedValue.src));
    QPointer<EmbedBlockView> self(this);
    EmbedWebViews::Callbacks callbacks{
        .loaded = [self] { if (self) self->reveal_.start(); },
        .taken = [self] {
            if (!self) return;
            self->webView_ = nullptr;
            self->reveal_.stop();
            self->setLoading(true);
        },
    };
    QWidget* view = views_->acquire(this, markup, std::move(callbacks));
    if (!view) {
        if (views_->loadError()) showUnavailable();
        return;
    }
    webView_ = view;
    setLoading(true);
    placeChildren(width());
    view->show();
}

void EmbedBlockView::dropWebView() {
    reveal_.stop();
    if (!webView_) return;
    QWidget* view = webView_;
    webView_ = nullptr;
    if (views_) views_->release(view);
    setLoading(true);
}

void EmbedBlockView::showUnavailable() {
    unavailable_ = true;
    placeholder_->showNote(tr("Embed unavailable"));
}

void EmbedBlockView::setLoading(bool loading) {
    if (loading == isLoading_) return;
    isLoading_ = loading;
    placeholder_->setVisible(loading);
    if (loading) placeholder_->raise();
    emit loadingChanged(loading);
}

}  // namespace nuvlo::editor
