#include "OrvaneUI/Style/PlainLabel.h"

#include <QLabel>

namespace orvane::ui {

QLabel* makePlainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

}  // namespace orvane::ui
