#pragma once

// The loadable list in a scroll area of its own, between a header and a footer, either of which
// may stay pinned in view while the rows scroll. Its settings are kept in its own Config and
// handed to the list each time the stack applies them.

#include <QFlags>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "NuvloRuntime/Clock.h"
#include "OrvaneUI/Lists/LoadableListContentView.h"

namespace orvane::ui {

class LoadableLazyVStack : public QWidget {
    Q_OBJECT

public:
    enum class PinnedView { header = 1, footer = 2 };
    Q_DECLARE_FLAGS(PinnedViews, PinnedView)

    struct Config {
        std::shared_ptr<ScrollViewProxy> scrollProxy;
        PinnedViews pinnedViews;
        bool hasBelow = false;
        bool hasAbove = false;
        bool startFromBottom = false;
        bool manuallyLoad = false;
        LoadableListConfig::EventHandler onEvents = [](LoadableListEvent) -> QCoro::Task<void> { co_return; };
    };

    using ActivatorBuilder = std::function<QWidget*(LoadableListConfig::ArmAction)>;
    using ViewBuilder = std::function<QWidget*()>;

    // `spacing`: between the rows; none means the style's default spacing. The header and footer
    // builders may return null for none.
    LoadableLazyVStack(QStringList ids, std::optional<int> spacing, LoadableListContentView::RowBuilder content,
                       ActivatorBuilder loadingActivator, ViewBuilder header, ViewBuilder footer,
                       nuvlo::runtime::Clock& clock, QWidget* parent = nullptr);

    LoadableLazyVStack& scrollProxy(std::shared_ptr<ScrollViewProxy> proxy);
    LoadableLazyVStack& pinnedViews(PinnedViews views);
    LoadableLazyVStack& hasBelow(bool value);
    LoadableLazyVStack& hasAbove(bool value);
    LoadableLazyVStack& startFromBottom(bool value);
    LoadableLazyVStack& manuallyLoad(bool value);
    LoadableLazyVStack& onEvents(LoadableListConfig::EventHandler handler);

    const std::shared_ptr<Config>& config() const noexcept { return config_; }
    // Hands the config to the list and lays the header and footer out (pinned or scrolling).
    void applyConfig();
    void setItems(QStringList ids);

    QScrollArea* scrollArea() const noexcept { return area_; }
    LoadableListContentView* list() const noexcept { return list_; }
    QWidget* header() const noexcept { return header_; }
    QWidget* footer() const noexcept { return footer_; }

private:
    std::shared_ptr<Config> config_ = std::make_shared<Config>();
    ActivatorBuilder loadingActivator_;
    QScrollArea* area_;
    QWidget* body_;
    LoadableListContentView* list_;
    QWidget* header_;
    QWidget* footer_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(LoadableLazyVStack::PinnedViews)

}  // namespace orvane::ui
