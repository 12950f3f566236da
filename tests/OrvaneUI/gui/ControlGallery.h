#pragma once

// Pictures of controls in their states, laid out as a captioned grid on the window background
// of the palette, so a person can compare a family of controls in one look.

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTest>
#include <QWidget>

#include <vector>

#include "KitTestSupport.h"
#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"
#include "OrvaneUI/Style/KitColors.h"

namespace orvane::ui::testing {

enum class ControlState { idle, hovered, pressed, disabled, focused };

inline const std::vector<ControlState> kAllControlStates{ControlState::idle, ControlState::hovered,
                                                         ControlState::pressed, ControlState::disabled,
                                                         ControlState::focused};

inline QString stateName(ControlState state) {
    switch (state) {
    case ControlState::idle: return "idle";
    case ControlState::hovered: return "hovered";
    case ControlState::pressed: return "pressed";
    case ControlState::disabled: return "disabled";
    case ControlState::focused: return "focused";
    }
    return {};
}

// Puts `control` into `state` as the user would: the pointer over `body`, a held press on
// `control`, or keyboard focus.
inline void enterState(QWidget* control, QWidget* body, ControlState state) {
    switch (state) {
    case ControlState::idle: break;
    case ControlState::hovered: hover(body); break;
    case ControlState::pressed: QTest::mousePress(control, Qt::LeftButton, {}, QPoint(4, control->height() / 2)); break;
    case ControlState::disabled: control->setEnabled(false); break;
    case ControlState::focused:
        control->window()->activateWindow();
        QApplication::processEvents();
        control->setFocus(Qt::TabFocusReason);
        break;
    }
    QApplication::processEvents();
}

inline void leaveState(QWidget* control, ControlState state) {
    if (state == ControlState::pressed) QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(-50, -50));
}

struct GalleryCell {
    QString caption;
    QImage image;
};

// Rows of cells; the first cell of a row may carry the row's name.
inline QImage galleryImage(const std::vector<std::pair<QString, std::vector<GalleryCell>>>& rows, bool dark) {
    const QPalette palette = kitPalette(dark);
    constexpr int kPad = 10;
    constexpr int kNameWidth = 150;
    constexpr int kCaption = 16;
    int width = 0;
    int height = kPad;
    std::vector<int> rowHeights;
    for (const auto& [name, cells] : rows) {
        int w = kNameWidth + kPad;
        int h = 0;
        for (const GalleryCell& cell : cells) {
            w += std::max(cell.image.width(), 60) + kPad;
            h = std::max(h, cell.image.height());
        }
        width = std::max(width, w);
        rowHeights.push_back(h + kCaption + kPad);
        height += rowHeights.back();
    }
    QImage image(width + kPad, height, QImage::Format_ARGB32);
    image.fill(palette.color(QPalette::Window));
    QPainter painter(&image);
    QFont small;
    small.setPixelSize(10);
    painter.setFont(small);
    int y = kPad;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto& [name, cells] = rows[r];
        painter.setPen(palette.color(QPalette::WindowText));
        painter.drawText(QRect(kPad, y + kCaption, kNameWidth, rowHeights[r] - kCaption - kPad),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, name);
        int x = kNameWidth + kPad;
        for (const GalleryCell& cell : cells) {
            painter.setPen(withOpacity(palette.color(QPalette::WindowText), 0.6));
            painter.drawText(QRect(x, y, 200, kCaption), Qt::AlignLeft | Qt::AlignTop, cell.caption);
            painter.drawImage(x, y + kCaption, cell.image);
            x += std::max(cell.image.width(), 60) + kPad;
        }
        y += rowHeights[r];
    }
    return image;
}

}  // namespace orvane::ui::testing
