#pragma once

// The permission window's content: why the program needs to read the screen, and one row each
// for reading the screen and for notifications, with a switch that asks for it and, while it is
// missing, what it takes on this desktop. The flags are read again when the window is shown and
// every time the application becomes active (back from fixing the session).

#include <QWidget>

#include "NuvloRuntime/Published.h"

class QLabel;

namespace orvane::ui {
class ToggleButton;
}

namespace nuvlo::capture {

class LogoView;
class PermissionStore;

class PermissionRequestView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kScreenFix =
        "Screen capture works in X11 sessions. Log in with an X11 session (often called \"on Xorg\") to capture.";
    static constexpr const char* kNotificationFix =
        "No notification service answers on the session bus. Start your desktop's notification daemon to see capture "
        "results.";

    explicit PermissionRequestView(PermissionStore& permissions, QWidget* parent = nullptr);

    // Reads both permissions again.
    void refresh();
    int refreshCount() const noexcept { return refreshes_; }
    LogoView* logo() const noexcept { return logo_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateRows();

    PermissionStore& permissions_;
    LogoView* logo_ = nullptr;
    orvane::ui::ToggleButton* screenToggle_ = nullptr;
    orvane::ui::ToggleButton* notificationToggle_ = nullptr;
    QLabel* screenFix_ = nullptr;
    QLabel* notificationFix_ = nullptr;
    int refreshes_ = 0;
    runtime::Subscription subscription_;
};

}  // namespace nuvlo::capture
