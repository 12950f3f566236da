#pragma once

// The previous and next buttons of a pager: they page through the proxy with the given
// animation, and turn transparent and disabled where there is no page to go to.

#include <optional>

#include "OrvaneUI/Style/KitSupport.h"

class QWidget;

namespace orvane::ui {

class PrimitiveButtonWrapper;

PrimitiveButtonWrapper* prevPageButton(PageViewProxy& proxy, std::optional<PageAnimation> animation, QWidget* label,
                                       QWidget* parent = nullptr);
PrimitiveButtonWrapper* nextPageButton(PageViewProxy& proxy, std::optional<PageAnimation> animation, QWidget* label,
                                       QWidget* parent = nullptr);

}  // namespace orvane::ui
