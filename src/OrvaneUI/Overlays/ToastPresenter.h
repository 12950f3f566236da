#pragma once

// Toasts over a window: one at a time, near the top centre of the host widget, with a kind,
// a title and a subtitle (plain text). The presenter follows a Bool binding it is given: while
// it reads true a toast built by the caller is shown; the presenter writes false when the toast
// goes by itself (its time ran out, or a click when clicks dismiss it) and then reports the end.
// A toast that is already shown when the caller asks again (refresh() with the binding still
// true) is rebuilt in place, so a burst never stacks toasts; its time starts again.

#include <QPointer>
#include <QWidget>

#include <functional>

#include "NuvloRuntime/TimerHandle.h"
#include "OrvaneUI/Style/Animation.h"

class QGraphicsOpacityEffect;
class QLabel;

namespace orvane::ui {

class ErrorSymbol;

struct Toast {
    enum class Kind { regular, complete, error };
    Kind kind = Kind::regular;
    QString title;
    QString subtitle;
};

// A Bool owned elsewhere, read and written through the owner's rules.
struct BoolBinding {
    std::function<bool()> get;
    std::function<void(bool)> set;
};

struct ToastOptions {
    // Seconds a toast stays; 0 or less keeps it until it is clicked or the binding turns false.
    double duration = 2;
    bool tapToDismiss = true;
    // Added to the toast's distance from the host's top edge.
    qreal offsetY = 0;
    std::function<Toast()> toast;
    std::function<void()> onTap;
    std::function<void()> onComplete;
};

class ToastPresenter final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTopMargin = 16;
    static constexpr std::chrono::milliseconds kFadeDuration{200};

    // Lies over `host` (as a child of it) and follows its size.
    ToastPresenter(QWidget* host, BoolBinding isPresenting, ToastOptions options);

    // Reads the binding again: shows, rebuilds or takes away the toast.
    void refresh();

    bool isToastShown() const noexcept { return shown_; }
    const Toast& shownToast() const noexcept { return toast_; }
    const ToastOptions& options() const noexcept { return options_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showToast();
    void dismiss();
    void placeOverHost();
    void applySubtitleColor();
    // Fades in when shown and out when taken away; the toast counts as gone at once.
    void fadeTo(bool visible);
    void stepFade();

    QPointer<QWidget> host_;
    BoolBinding isPresenting_;
    ToastOptions options_;
    Toast toast_;
    bool shown_ = false;
    QLabel* title_;
    QLabel* subtitle_;
    QWidget* symbol_ = nullptr;
    nuvlo::runtime::TimerHandle timer_;
    AnimatedValue opacity_{0};
    QGraphicsOpacityEffect* fade_ = nullptr;
    nuvlo::runtime::TimerHandle ticker_;
};

}  // namespace orvane::ui
