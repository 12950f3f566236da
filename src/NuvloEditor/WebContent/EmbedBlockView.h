#pragma once

// An embed block: a live web view of the embed's code, sized by the embed rules, with the
// shimmering "Nuvlo Embed" placeholder over it until the code is in the page (and a moment
// longer, so the page can draw). The web view comes from the shared set of live views; while
// the block has none (off screen, or every live view is on screen elsewhere) it shows the
// placeholder alone. When the web engine cannot be loaded, the placeholder stays, still, and
// says that the embed cannot be shown.

#include <QPointer>
#include <QTimer>

#include <chrono>

#include "NuvloCore/Document/NuvloBlock.h"
#include "NuvloEditor/BlockWidget.h"

namespace nuvlo::editor {

class EmbedWebViews;
class ShimmerBox;

class EmbedBlockView : public BlockWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kRevealDelay{500};

    // `views` may be null: the block then only shows its placeholder.
    EmbedBlockView(core::NuvloBlock::EmbedBlock block, EmbedWebViews* views, QWidget* parent = nullptr);
    ~EmbedBlockView() override;

    bool isLoading() const noexcept { return isLoading_; }
    // The live web view, while the block has one.
    QWidget* webView() const noexcept { return webView_; }
    QWidget* placeholder() const noexcept;
    // The web engine could not be loaded: the block shows its placeholder for good.
    bool isUnavailable() const noexcept { return unavailable_; }
    // The web view's frame inside the block at the current width.
    QRect webViewFrame() const;

signals:
    void loadingChanged(bool isLoading);

protected:
    int heightFor(int width) const override;
    void placeChildren(int width) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void ensureWebView();
    void dropWebView();
    void setLoading(bool loading);
    void showUnavailable();

    core::NuvloBlock::EmbedBlock block_;
    QPointer<EmbedWebViews> views_;
    QPointer<QWidget> webView_;
    ShimmerBox* placeholder_ = nullptr;
    QTimer reveal_;
    bool isLoading_ = true;
    bool acquiring_ = false;
    bool unavailable_ = false;
};

}  // namespace nuvlo::editor
