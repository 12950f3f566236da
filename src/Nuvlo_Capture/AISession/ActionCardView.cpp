#include "Nuvlo_Capture/AISession/ActionCardView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "Nuvlo_Capture/AISession/AISessionServices.h"
#include "Nuvlo_Capture/AISession/CardFrame.h"
#include "Nuvlo_Capture/Windows/UserAvatarView.h"
#include "Nuvlo_Capture/AISession/ElementRenderer.h"
#include "Nuvlo_Capture/AISession/Shimmer.h"
#include "Nuvlo_Capture/AISession/ToolAvatarView.h"
#include "OrvaneUI/Images/AvatarView.h"

namespace nuvlo::capture {

ActionCardView::Framing ActionCardView::framingOf(AuthorType author, const std::vector<core::CardElement>& elements) {
    if (author == AuthorType::system) return Framing::system;
    for (const auto& element : elements) {
        if (!std::holds_alternative<core::CardElement::ImageElement>(element.value)) return Framing::padded;
    }
    return Framing::clipped;
}

QWidget* ActionCardView::authorAvatar(AuthorType author, const AISessionServices* services, QWidget* parent) {
    if (!services) return nullptr;
    switch (author) {
        case AuthorType::user: {
            const auto member = services->currentMember();
            if (!member) return nullptr;
            // The user's own avatar view, as everywhere else: the picture, or the name's first
            // whole character (an emoji is never cut in half) on the avatar colour.
            return makeUserAvatarView(member->name, member->avatarURL, kAvatarSize, parent);
        }
        case AuthorType::assistant: {
            const auto agent = services->configuredAgent();
            if (!agent) return nullptr;
            std::optional<QUrl> logo;
            if (agent->appDecoration && agent->appDecoration->logo) {
                logo = QUrl(QString::fromStdString(agent->appDecoration->logo->string()));
            }
            return new ToolAvatarView({logo, kAvatarSize}, parent);
        }
        case AuthorType::system:
            break;
    }
    return nullptr;
}

ActionCardView::ActionCardView(std::optional<core::ActionCard> card, std::optional<AuthorType> author,
                               const AISessionServices* services, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSpacing);
    if (!card || !author) {
        isSkeleton_ = true;
        layout->addWidget(new SkeletonView(this));
        return;
    }
    avatar_ = authorAvatar(*author, services, this);
    if (avatar_) {
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, kAvatarTopPadding, 0, 0);
        column->addWidget(avatar_);
        column->addStretch();
        layout->addLayout(column);
    }

    auto* content = new QWidget;
    auto* elements = new QVBoxLayout(content);
    elements->setContentsMargins(0, 0, 0, 0);
    ElementRenderer::addElements(elements, card->elements, services, content);

    QWidget* framed = nullptr;
    switch (framingOf(*author, card->elements)) {
        case Framing::system:
            framed = new CardFrame(content, QMargins(kSystemIndent, 4, 0, 0), false, false);
            break;
        case Framing::padded: {
            auto* inner = new CardFrame(content, QMargins(16, 16, 16, 16), true, false);
            framed = new CardFrame(inner, QMargins(0, 16, 2, 0), false, false);
            break;
        }
        case Framing::clipped: {
            auto* inner = new CardFrame(content, QMargins(0, 0, 0, 0), true, true);
            framed = new CardFrame(inner, QMargins(0, 16, 0, 0), false, false);
            break;
        }
    }
    framed->setObjectName("cardFrame");
    layout->addWidget(framed, 1, Qt::AlignTop);
}

SkeletonView::SkeletonView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
}

SkeletonView::~SkeletonView() { Shimmer::stop(this); }

void SkeletonView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Shimmer::start(this);
}

void SkeletonView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addEllipse(QRectF(0, 0, ActionCardView::kAvatarSize, ActionCardView::kAvatarSize));
    const double left = ActionCardView::kAvatarSize + ActionCardView::kSpacing;
    shape.addRoundedRect(QRectF(left, 0, width() - left, kHeight), 8, 8);
    Shimmer::paint(painter, shape, palette().color(QPalette::WindowText));
}

}  // namespace nuvlo::capture
