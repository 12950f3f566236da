#include "Nuvlo_Capture/AISession/ElementRenderer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "Nuvlo_Capture/AISession/IconElementView.h"
#include "Nuvlo_Capture/AISession/ImageElementView.h"
#include "Nuvlo_Capture/AISession/TextElementView.h"
#include "Nuvlo_Capture/AISession/ToggleListElementView.h"
#include "NuvloEditor/BlocksRenderer.h"
#include "NuvloEditor/LinkOpening.h"

namespace nuvlo::capture {

namespace {

using Element = core::CardElement;

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QWidget* linkView(const Element::LinkElement& link, QWidget* parent) {
    const QString text = link.args ? QString::fromStdString(link.args->text) : QStringLiteral("link");
    // Only web addresses become links; any other target leaves the label as plain text.
    const auto target = link.args && link.args->href ? editor::openableLink(QString::fromStdString(*link.args->href))
                                                     : std::nullopt;
    if (!target) return plainLabel(text, parent);
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setText("<a href=\"" + target->toString(QUrl::FullyEncoded).toHtmlEscaped() + "\">" + text.toHtmlEscaped() +
                   "</a>");
    label->setProperty("linkTarget", *target);
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString& href) { editor::openLink(href); });
    return label;
}

struct Dispatch {
    const AISessionServices* services;
    QWidget* parent;

    QWidget* operator()(const Element::TextElement& text) const { return new TextElementView(text, parent); }
    QWidget* operator()(const Element::ButtonElement& button) const {
        return plainLabel(QStringLiteral("button %1").arg(QString::fromStdString(button.id)), parent);
    }
    QWidget* operator()(const Element::GroupElement& group) const {
        auto* box = new QWidget(parent);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        if (ElementRenderer::addElements(layout, group.children, services, box) == 0) {
            box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            box->setFixedSize(0, 0);
        }
        return box;
    }
    QWidget* operator()(const Element::TextFieldElement& input) const {
        auto* field = new QLineEdit(parent);
        field->setText(input.args ? QString::fromStdString(input.args->value) : QString());
        return field;
    }
    QWidget* operator()(const Element::TextareaElement& area) const {
        auto* field = new QPlainTextEdit(parent);
        field->setPlainText(area.args ? QString::fromStdString(area.args->value) : QString());
        field->setFixedHeight(80);
        return field;
    }
    QWidget* operator()(const Element::LinkElement& link) const { return linkView(link, parent); }
    QWidget* operator()(const Element::ImageElement& image) const {
        return new ImageElementView(image, false, services, parent);
    }
    QWidget* operator()(const Element::IconElement& icon) const {
        return IconElementView::make(icon, IconElementView::defaultIconMap(), parent);
    }
    QWidget* operator()(const Element::NuvloContentElement& content) const {
        std::vector<core::NuvloBlock> blocks = content.args ? content.args->value.blocks : std::vector<core::NuvloBlock>{};
        return new editor::BlocksRenderer(std::move(blocks), 16, parent);
    }
    QWidget* operator()(const Element::ToggleListElement& toggle) const {
        return new ToggleListElementView(toggle, services, parent);
    }
    // Kinds this client has no view for draw nothing and break nothing.
    QWidget* operator()(const Element::UnsupportedElement&) const { return nullptr; }
    QWidget* operator()(const Element::UnknownElement&) const { return nullptr; }
};

}  // namespace

QWidget* ElementRenderer::make(const core::CardElement& element, const AISessionServices* services, QWidget* parent) {
    return std::visit(Dispatch{services, parent}, element.value);
}

int ElementRenderer::addElements(QBoxLayout* layout, const std::vector<core::CardElement>& elements,
                                 const AISessionServices* services, QWidget* parent) {
    int added = 0;
    const bool vertical = layout->direction() == QBoxLayout::TopToBottom;
    for (const auto& element : elements) {
        QWidget* view = make(element, services, parent);
        if (!view) continue;
        if (view->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed) {
            layout->addWidget(view, 0, vertical ? Qt::AlignLeft : Qt::AlignVCenter);
        } else {
            layout->addWidget(view, 0, vertical ? Qt::Alignment() : Qt::AlignVCenter);
        }
        ++added;
    }
    return added;
}

}  // namespace nuvlo::capture
