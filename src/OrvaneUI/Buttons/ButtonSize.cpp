#include "OrvaneUI/Buttons/ButtonSize.h"

namespace orvane::ui {

QMargins buttonPadding(ButtonSize size, bool square) {
    struct Amounts {
        int vertical;
        int horizontal;
    };
    const Amounts amounts = [size]() -> Amounts {
        switch (size) {
        case ButtonSize::xsmall: return {2, 6};
        case ButtonSize::small: return {4, 10};
        case ButtonSize::normal: return {8, 12};
        case ButtonSize::large: return {10, 16};
        }
        return {8, 12};
    }();
    const int horizontal = square ? amounts.vertical : amounts.horizontal;
    return {horizontal, amounts.vertical, horizontal, amounts.vertical};
}

}  // namespace orvane::ui
