#pragma once

// Errors sent by a publisher shown as toasts over a view. Every value sent becomes the error on
// show (nil withdraws it); while one is held, the caller's `alert` builds the toast for it and
// the view's ToastPresenter shows it. When the toast goes, the error is cleared. A burst of
// errors never stacks toasts: the newest replaces the one shown and gets the full duration.
// Titles and subtitles are redacted as log lines are (an error's text can carry a token or a
// signed link) and shown as plain text.

#include <functional>
#include <memory>
#include <optional>

#include "NuvloRuntime/Published.h"
#include "OrvaneUI/Overlays/ErrorsView.h"
#include "OrvaneUI/Overlays/ToastPresenter.h"

namespace orvane::ui {

template <class E>
struct ErrorPublisherToastModifier {
    nuvlo::runtime::Published<std::optional<E>>& publisher;
    double duration;
    bool tapToDismiss;
    qreal offsetY;
    std::function<Toast(const std::optional<E>&)> alert;
    std::function<void(const std::optional<E>&)> onTap;
    std::function<void(const std::optional<E>&)> onComplete;

    // Puts the presenter over `view`; it lives as long as `view` and listens to the publisher
    // as long as it lives.
    ToastPresenter* apply(QWidget* view) const {
        auto error = std::make_shared<std::optional<E>>();
        BoolBinding isPresenting{
            [error] { return error->has_value(); },
            [error](bool presenting) {
                if (!presenting && error->has_value()) error->reset();
            },
        };
        ToastOptions options;
        options.duration = duration;
        options.tapToDismiss = tapToDismiss;
        options.offsetY = offsetY;
        options.toast = [error, alert = alert] {
            Toast toast = alert(*error);
            toast.title = shownErrorText(toast.title.toStdString());
            toast.subtitle = shownErrorText(toast.subtitle.toStdString());
            return toast;
        };
        options.onTap = [error, onTap = onTap] { onTap(*error); };
        options.onComplete = [error, onComplete = onComplete] { onComplete(*error); };
        auto* presenter = new ToastPresenter(view, std::move(isPresenting), std::move(options));
        auto subscription = std::make_shared<nuvlo::runtime::Subscription>(
            publisher.subscribe([error, presenter](const std::optional<E>& sent) {
                *error = sent;
                presenter->refresh();
            }));
        // The subscription ends with the presenter.
        QObject::connect(presenter, &QObject::destroyed, [subscription] { subscription->cancel(); });
        return presenter;
    }
};

template <class E>
ToastPresenter* errorToast(QWidget* view, nuvlo::runtime::Published<std::optional<E>>& publisher, double duration, bool tapToDismiss,
                           qreal offsetY, std::function<Toast(const std::optional<E>&)> alert,
                           std::function<void(const std::optional<E>&)> onTap,
                           std::function<void(const std::optional<E>&)> onComplete) {
    return ErrorPublisherToastModifier<E>{publisher, duration, tapToDismiss, offsetY, std::move(alert), std::move(onTap),
                                          std::move(onComplete)}
        .apply(view);
}

}  // namespace orvane::ui
