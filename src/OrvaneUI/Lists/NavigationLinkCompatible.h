#pragma once

// A navigation row: an icon and a title in the kit's list-row look that calls the caller's
// callback on a click (or Space or Return when focused). The row keeps the navigation value it
// was made with for the caller; choosing what to show is the callback's business, so a row
// without a value works the same.

#include <QIcon>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

namespace orvane::ui {

class PrimitiveButtonWrapper;

class NavigationLinkCompatible : public QWidget {
    Q_OBJECT

public:
    static constexpr int kIconSize = 16;

    NavigationLinkCompatible(std::optional<QVariant> value, const QString& title, const QIcon& icon,
                             std::function<void()> onClick, QWidget* parent = nullptr);

    const std::optional<QVariant>& value() const noexcept { return value_; }
    PrimitiveButtonWrapper* button() const noexcept { return button_; }

private:
    std::optional<QVariant> value_;
    PrimitiveButtonWrapper* button_;
};

}  // namespace orvane::ui
