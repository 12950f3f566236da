#pragma once

// The button that opens the application's settings window: a plain kit button (the text button
// look) showing the caller's label, or "Settings…" when asked for the default label. A click
// brings the application forward and opens the window through the opener the application
// registered (setSettingsWindowOpener). `action` runs each time the button comes on screen, not on a
// click.

#include <QWidget>

#include <functional>

namespace orvane::ui {

class PrimitiveButtonWrapper;

class SettingsButton : public QWidget {
    Q_OBJECT

public:
    static const QString& defaultLabelText();

    // `label` may be null when `useDefaultLabel` is true; with a default label it is deleted.
    SettingsButton(bool useDefaultLabel, std::function<void()> action, QWidget* label, QWidget* parent = nullptr);

    PrimitiveButtonWrapper* button() const noexcept { return button_; }

    // What a click does: the application to the front, then the registered opener.
    static void openSettings();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<void()> action_;
    PrimitiveButtonWrapper* button_;
};

}  // namespace orvane::ui
