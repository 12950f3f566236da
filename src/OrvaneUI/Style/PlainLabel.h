#pragma once

// Text that came from outside (names, messages, titles) is shown as plain text, never parsed
// as rich text.

#include <QString>

class QLabel;
class QWidget;

namespace orvane::ui {

QLabel* makePlainLabel(const QString& text, QWidget* parent = nullptr);

}  // namespace orvane::ui
