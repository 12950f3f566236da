#include "OrvaneUI/Buttons/SettingsButton.h"

#include <QLabel>
#include <QVBoxLayout>

#include "OrvaneUI/Buttons/KitAccessible.h"
#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"
#include "OrvaneUI/Buttons/TextButtonStyle.h"
#include "OrvaneUI/Desktop/SettingsLinks.h"
#include "OrvaneUI/Style/PlainLabel.h"

namespace orvane::ui {

const QString& SettingsButton::defaultLabelText() {
    static const QString text = QStringLiteral("Settings…");
    return text;
}

SettingsButton::SettingsButton(bool useDefaultLabel, std::function<void()> action, QWidget* label, QWidget* parent)
    : QWidget(parent), action_(std::move(action)) {
    if (useDefaultLabel || label == nullptr) {
        delete label;
        label = makePlainLabel(defaultLabelText());
    }
    button_ = TextButtonStyle{}.makeBody(label, &SettingsButton::openSettings);
    const auto* text = qobject_cast<QLabel*>(label);
    setAccessibleControl(button_, QAccessible::Button, text != nullptr ? text->text() : defaultLabelText());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button_);
    setSizePolicy(button_->sizePolicy());
    setFocusProxy(button_);
}

void SettingsButton::openSettings() { openSettingsWindow(); }

void SettingsButton::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (action_) action_();
}

}  // namespace orvane::ui
