/*
 * Both buttons come from one helper that differs only in a direction flag. A click goes to the
 * proxy's toggle call, and the proxy's signals come back to refresh the button's opacity and
 * enabled state. The proxy is held through a weak pointer, so a button that outlives it simply
 * does nothing.
 */
#include "OrvaneUI/Lists/PageViewButtons.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>

#include "NuvloRuntime/Logging.h"
#include "OrvaneUI/Buttons/KitAccessible.h"
#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"

namespace orvane::ui {
namespace {

PrimitiveButtonWrapper* pageButton(PageViewProxy& proxy, bool previous, std::optional<PageAnimation> animation,
                                   QWidget* label, QWidget* parent) {
    QPointer<PageViewProxy> guarded(&proxy);
    auto* button = new PrimitiveButtonWrapper(
        [guarded, previous, animation] {
            if (!guarded) return;
            if (previous) {
                nuvlo::runtime::logger("PageView")->debug("togglePrev");
                guarded->togglePrev(animation);
            } else {
                guarded->toggleNext(animation);
            }
        },
        parent);
    button->setContent(label);
    setAccessibleControl(button, QAccessible::Button,
                         previous ? QObject::tr("Previous page") : QObject::tr("Next page"));
    auto* opacity = new QGraphicsOpacityEffect(button);
    button->setGraphicsEffect(opacity);
    const auto follow = [guarded, button, opacity, previous] {
        if (!guarded) return;
        const bool available = previous ? guarded->hasPrev() : guarded->hasNext();
        // Transparency keeps the button's place in the layout, which hiding would give up;
        // disabling is needed too, because a fully transparent widget still takes clicks.
        opacity->setOpacity(available ? 1 : 0);
        button->setEnabled(available);
    };
    // Run once by hand, as the signals report only later changes. The button is the context of
    // both connections, so they end with it and the captured raw pointers are not used afterwards.
    follow();
    QObject::connect(&proxy, &PageViewProxy::currentPageChanged, button, follow);
    QObject::connect(&proxy, &PageViewProxy::pagesCountChanged, button, follow);
    return button;
}

}  // namespace

PrimitiveButtonWrapper* prevPageButton(PageViewProxy& proxy, std::optional<PageAnimation> animation, QWidget* label,
                                       QWidget* parent) {
    return pageButton(proxy, true, animation, label, parent);
}

PrimitiveButtonWrapper* nextPageButton(PageViewProxy& proxy, std::optional<PageAnimation> animation, QWidget* label,
                                       QWidget* parent) {
    return pageButton(proxy, false, animation, label, parent);
}

}  // namespace orvane::ui
