#include "NuvloEditor/BlockEditor/EditorColors.h"

#include <QApplication>
#include <QPalette>

#include "OrvaneUI/Style/KitColors.h"

namespace nuvlo::editor {

namespace {
bool dark() { return orvane::ui::isDarkPalette(QApplication::palette()); }
}  // namespace

QColor systemIndigo() { return dark() ? QColor(94, 92, 230) : QColor(88, 86, 214); }
QColor systemRed() { return dark() ? QColor(255, 69, 58) : QColor(255, 59, 48); }

}  // namespace nuvlo::editor
