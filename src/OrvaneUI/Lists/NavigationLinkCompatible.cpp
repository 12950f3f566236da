/*
 * Builds the whole row in the constructor: an icon and title widget is handed to the list button
 * style, and the button that comes back fills this widget edge to edge. Sizing and focus are then
 * delegated to that button.
 */
#include "OrvaneUI/Lists/NavigationLinkCompatible.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "OrvaneUI/Buttons/KitAccessible.h"
#include "OrvaneUI/Buttons/ListButtonStyle.h"
#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"
#include "OrvaneUI/Style/PlainLabel.h"

namespace orvane::ui {

NavigationLinkCompatible::NavigationLinkCompatible(std::optional<QVariant> value, const QString& title,
                                                   const QIcon& icon, std::function<void()> onClick, QWidget* parent)
    : QWidget(parent), value_(std::move(value)) {
    auto* label = new QWidget;
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    if (!icon.isNull()) {
        auto* image = new QLabel;
        image->setPixmap(icon.pixmap(kIconSize, kIconSize));
        row->addWidget(image);
    }
    row->addWidget(makePlainLabel(title));
    button_ = ListButtonStyle{}.makeBody(label, std::move(onClick));
    // A link to another page: the list row's selected state means nothing here.
    setAccessibleControl(button_, QAccessible::Link, title);
    setAccessibleCheckState(button_, std::nullopt);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button_);
    // Copied once, after the button has its content; together with the focus proxy it lets layouts
    // and the Tab key treat this wrapper as if it were the button itself.
    setSizePolicy(button_->sizePolicy());
    setFocusProxy(button_);
}

}  // namespace orvane::ui
