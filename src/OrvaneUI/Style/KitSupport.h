#pragma once

// Module-wide pieces of the kit: title helpers that let callers write window-title code once,
// and the configuration objects of the kit's list, pager and web views. A configuration object
// is shared: a caller may keep it and change its fields later; the component reads them when
// it next builds. A component given none makes a fresh one.

#include <QCoroTask>
#include <QObject>
#include <QSize>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "OrvaneUI/Style/Environment.h"
#include "OrvaneUI/Style/TimingCurve.h"

class QWidget;

namespace orvane::ui {

enum class TitleDisplayModeCompatible { inlineMode, large, automatic };

// `hidden`: the view itself. Otherwise a column (leading, 6 points apart) of the title in a
// large-title font (plain text) above the view; the column takes the view.
QWidget* navigationTitleCompatible(QWidget* view, const QString& title, bool hidden);
// Qt windows have no navigation bar: these return the view unchanged.
inline QWidget* navigationBarTitleDisplayModeCompatible(QWidget* view, TitleDisplayModeCompatible) { return view; }
inline QWidget* navigationBarTitleCompatible(QWidget* view, const QString&) { return view; }
inline QWidget* navigationBarBackButtonHiddenCompatible(QWidget* view, bool) { return view; }

// The refresh action the widgets inside a refreshable list find; none outside one.
struct RefreshActionKey {
    using Value = std::function<QCoro::Task<void>()>;
    static constexpr const char* name = "refreshAction";
    static Value defaultValue() { return {}; }
};

// The widgets inside `widget` find no refresh action, as if nothing around them were refreshable.
inline void removeRefreshAction(QWidget* widget) { setEnvironment<RefreshActionKey>(widget, {}); }

struct ModelListViewConfig {
    std::function<QCoro::Task<void>()> refreshable;
    bool refreshOnAppear = false;
};

// The horizontal pager's look.
struct PageViewStyle {
    enum class Kind { plain, macTips };
    Kind kind = Kind::plain;
    // macTips only.
    QString title;
    QString subtitle;
    QString footnote;

    static PageViewStyle plain() { return {}; }
    static PageViewStyle macTips(QString title, QString subtitle, QString footnote) {
        return {Kind::macTips, std::move(title), std::move(subtitle), std::move(footnote)};
    }
};

// How a pager slides to a new page.
struct PageAnimation {
    std::chrono::milliseconds duration{350};
    TimingCurve curve = TimingCurve::easeInOut;
};

// The pager's page count and current page, observable. Previous and next never leave the pages;
// a direct write of the current page is taken as it is.
class PageViewProxy : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    int pagesCount() const noexcept { return pagesCount_; }
    int currentPage() const noexcept { return currentPage_; }
    void setPagesCount(int count);
    // Moves the pager to `page` with `animation` (at once without one).
    void setCurrentPage(int page, std::optional<PageAnimation> animation = std::nullopt);
    // How the last change of the current page asked to be shown.
    std::optional<PageAnimation> lastAnimation() const noexcept { return animation_; }

    bool hasPrev() const noexcept { return currentPage_ > 0; }
    bool hasNext() const noexcept { return currentPage_ < pagesCount_ - 1; }
    void togglePrev(std::optional<PageAnimation> animation = std::nullopt);
    void toggleNext(std::optional<PageAnimation> animation = std::nullopt);

signals:
    void pagesCountChanged(int count);
    void currentPageChanged(int page);

private:
    int pagesCount_ = 0;
    int currentPage_ = 0;
    std::optional<PageAnimation> animation_;
};

struct HPageViewConfig {
    PageViewStyle pageViewStyle = PageViewStyle::plain();
    // Builds the overlay from the pager's proxy and size.
    std::function<QWidget*(PageViewProxy&, QSize)> overlayView;
};

struct SwiftUIWebViewConfig {
    std::optional<QString> onMountedScript;
};

}  // namespace orvane::ui
