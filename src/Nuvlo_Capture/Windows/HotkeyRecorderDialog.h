#pragma once

// The sheet that records a new capture hotkey: every key press that the shell's rules accept
// replaces the shown combination; the sheet closes only through "Cancel" and "Apply" (Escape and
// Return are keys to record, not to close it). Closing the window is the same as "Cancel".
//
// While it is shown it holds the keyboard (an active grab where the session allows one): a key
// the window manager or another program holds system-wide (openbox binds Print) would otherwise
// go to that program, which may take the keyboard focus away with it, and every later key would
// miss the recorder. Held so, such a key reaches the recorder; it is refused as taken by the
// desktop, and the same key with a modifier nobody holds is offered instead. Should the keyboard
// still be taken from the sheet (no grab to be had), it takes the keyboard back.

#include <QDialog>

#include <functional>
#include <optional>

#include "Nuvlo_Capture/Shell/HotkeyValue.h"

class QLabel;
class QPushButton;
class QTimer;

namespace nuvlo::capture {

class HotkeyRecorderDialog : public QDialog {
    Q_OBJECT

public:
    // Whether another program holds a combination system-wide (GlobalHotkey::isHeldByAnotherProgram).
    using TakenElsewhere = std::function<bool(const HotkeyValue&)>;

    HotkeyRecorderDialog(HotkeyValue initial, QWidget* parent = nullptr, TakenElsewhere takenElsewhere = {});

    const HotkeyValue& recorded() const noexcept { return recorded_; }
    // What the last refused key needs, or empty.
    QString problemText() const;
    // The combination offered in place of a taken one, while it is offered.
    const std::optional<HotkeyValue>& offered() const noexcept { return offered_; }
    // Takes the offered combination.
    void takeOffer();
    // Whether the sheet holds the keyboard now.
    bool holdsKeyboard() const noexcept { return holdsKeyboard_; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showRecorded();
    void holdKeyboard();
    void releaseKeyboardHold();
    void refuseTaken(const HotkeyValue& taken);
    std::optional<HotkeyValue> freeVariantOf(const HotkeyValue& taken) const;

    HotkeyValue recorded_;
    TakenElsewhere takenElsewhere_;
    std::optional<HotkeyValue> offered_;
    bool holdsKeyboard_ = false;
    int holdAttempts_ = 0;
    QTimer* holdRetry_ = nullptr;
    QLabel* character_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* offer_ = nullptr;
};

}  // namespace nuvlo::capture
