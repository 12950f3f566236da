#pragma once

// A small window of ours, up while the desktop's own permission dialog waits (GNOME asks once
// whether programs may take screenshots): the desktop holds notifications back while its dialog
// is up, so this is the only word the user gets on why the capture has not begun. It never
// takes the keyboard, which belongs to the desktop's dialog.

#include <QWidget>

namespace nuvlo::capture {

class PermissionDialogExplanation final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Allow screenshots to capture";
    static constexpr const char* kText =
        "Your desktop asks once whether programs may take screenshots. Choose Allow in its dialog and the capture goes on.";

    PermissionDialogExplanation();

signals:
    // The window was first drawn: the desktop has mapped it.
    void drawn();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool drawn_ = false;
};

}  // namespace nuvlo::capture
