#pragma once

// A web bookmark block: a card with the linked page's title, description and cover image,
// read from the page when the card is first shown (and kept by address for later showings,
// see WebPageFactsMemo.h); a click opens the page in the browser. Until
// the facts arrive (and when the page cannot be read) the texts are empty and the cover place
// shimmers. A block without an address shows nothing.

#include <QImage>
#include <QPointer>

#include <optional>

#include "NuvloCore/Document/NuvloBlock.h"
#include "NuvloEditor/BlockWidget.h"
#include "NuvloEditor/WebContent/WebPageFacts.h"
#include <qcoro/qcorotask.h>

namespace nuvlo::platform {
class WebPageFetcher;
}

namespace nuvlo::editor {

class ShimmerBox;

class WebBookmarkBlockView : public BlockWidget {
    Q_OBJECT

public:
    static constexpr int kContentHeight = 60;
    static constexpr int kPadding = 16;

    // `fetcher` may be null: the card then stays empty.
    WebBookmarkBlockView(core::NuvloBlock::WebBookmarkBlock block, platform::WebPageFetcher* fetcher,
                         QWidget* parent = nullptr);

    const WebPageFacts& facts() const noexcept { return facts_; }
    const std::optional<QImage>& cover() const noexcept { return cover_; }
    bool isHovered() const noexcept { return hovered_; }
    // Fetches that ended, successfully or not, and showings answered from the memo (for tests
    // and diagnostics).
    int finishedFetches() const noexcept { return finishedFetches_; }

signals:
    void factsChanged();
    void fetchFinished();

protected:
    int heightFor(int width) const override;
    void placeChildren(int width) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    friend struct BookmarkFetch;
    void startFetch();
    void applyFacts(WebPageFacts facts);
    QRect coverFrame() const;

    core::NuvloBlock::WebBookmarkBlock block_;
    QPointer<platform::WebPageFetcher> fetcher_;
    WebPageFacts facts_;
    std::optional<QImage> cover_;
    ShimmerBox* coverPlaceholder_ = nullptr;
    int generation_ = 0;
    int finishedFetches_ = 0;
    bool hovered_ = false;
};

}  // namespace nuvlo::editor
