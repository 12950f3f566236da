#pragma once

// The sheet that records a new capture hotkey: every key press that the shell's rules accept
// replaces the shown combination; the sheet closes only through "Cancel" and "Apply" (Escape and
// Return are keys to record, not to close it). Closing the window is the same as "Cancel".

#include <QDialog>

#include "Nuvlo_Capture/Shell/HotkeyValue.h"

class QLabel;

namespace nuvlo::capture {

class HotkeyRecorderDialog : public QDialog {
    Q_OBJECT

public:
    HotkeyRecorderDialog(HotkeyValue initial, QWidget* parent = nullptr);

    const HotkeyValue& recorded() const noexcept { return recorded_; }
    // What the last refused key needs, or empty.
    QString problemText() const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showRecorded();

    HotkeyValue recorded_;
    QLabel* character_ = nullptr;
    QLabel* problem_ = nullptr;
};

}  // namespace nuvlo::capture
