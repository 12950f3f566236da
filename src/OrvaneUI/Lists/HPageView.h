#pragma once

// A horizontal pager: pages as large as the pager side by side in a row, one shown at a time.
// It has no gesture of its own: the page changes through its PageViewProxy only, and the row
// slides to it with the animation the change asked for (on the kit's clock), or at once. An
// optional overlay lies over the whole pager with the same proxy; only its controls take clicks.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "NuvloRuntime/TimerHandle.h"
#include "OrvaneUI/Style/Animation.h"
#include "OrvaneUI/Style/KitSupport.h"

namespace orvane::ui {

class HPageView : public QWidget {
    Q_OBJECT

public:
    using PagesBuilder = std::function<std::vector<QWidget*>(PageViewProxy* proxy)>;
    // Builds the overlay from the proxy and the pager's size.
    using OverlayBuilder = std::function<QWidget*(PageViewProxy& proxy, QSize size)>;
    // Its style is carried for the owner: the pager draws every style alike.
    using Config = HPageViewConfig;

    explicit HPageView(const PagesBuilder& pages, QWidget* parent = nullptr);

    // One page per item, made by `content(proxy, item, index)`.
    template <class Items, class Content>
    static HPageView* forEach(const Items& items, Content content, QWidget* parent = nullptr) {
        return new HPageView(
            [&items, &content](PageViewProxy* proxy) {
                std::vector<QWidget*> pages;
                int index = 0;
                for (const auto& item : items) pages.push_back(content(proxy, item, index++));
                return pages;
            },
            parent);
    }

    HPageView& overlayView(const OverlayBuilder& overlay);

    PageViewProxy* proxy() const noexcept { return proxy_; }
    const std::vector<QWidget*>& pages() const noexcept { return pages_; }
    QWidget* overlay() const noexcept { return overlay_; }
    const std::shared_ptr<Config>& config() const noexcept { return config_; }
    // Where the row is now: 0 on the first page, minus the width for each page further.
    qreal rowOffset() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pageChanged();
    void placePages();
    void updateOverlayMask();

    std::shared_ptr<Config> config_ = std::make_shared<Config>();
    PageViewProxy* proxy_;
    QWidget* row_;
    std::vector<QWidget*> pages_;
    QWidget* overlay_ = nullptr;
    AnimatedValue offset_{0};
    nuvlo::runtime::TimerHandle frames_;
};

}  // namespace orvane::ui
