#pragma once

// The named system colours the block editor paints with, in the shade of the current palette
// (light or dark).

#include <QColor>

namespace nuvlo::editor {

QColor systemIndigo();
QColor systemRed();

}  // namespace nuvlo::editor
