#include "Nuvlo_Capture/AISession/ToggleListElementView.h"

#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "Nuvlo_Capture/AISession/ElementRenderer.h"

namespace nuvlo::capture {

ToggleListElementView::ToggleListElementView(core::CardElement::ToggleListElement element,
                                             const AISessionServices* services, QWidget* parent)
    : QWidget(parent), element_(std::move(element)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    title_ = new QToolButton(this);
    title_->setAutoRaise(true);
    title_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    title_->setArrowType(Qt::RightArrow);
    // Shown as written: plain text on a button is never markup, and an "&" is a character, not
    // the mark of a keyboard mnemonic ("R&D" stays "R&D").
    title_->setText(QString::fromStdString(element_.args ? element_.args->text.value_or("") : "").replace('&', QStringLiteral("&&")));
    layout->addWidget(title_, 0, Qt::AlignLeft);
    if (element_.children) {
        content_ = new QWidget(this);
        auto* children = new QVBoxLayout(content_);
        children->setContentsMargins(16, 0, 0, 0);
        ElementRenderer::addElements(children, *element_.children, services, content_);
        content_->setVisible(false);
        layout->addWidget(content_);
    }
    connect(title_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });
}

void ToggleListElementView::setExpanded(bool expanded) {
    expanded_ = expanded;
    title_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    if (content_) content_->setVisible(expanded);
}

void ToggleListElementView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) setExpanded(element_.args ? element_.args->value : false);
}

}  // namespace nuvlo::capture
