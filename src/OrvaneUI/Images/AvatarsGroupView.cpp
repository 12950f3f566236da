#include "OrvaneUI/Images/AvatarsGroupView.h"

#include <QEvent>

#include "OrvaneEssentials/TextHelpers.h"
#include "OrvaneUI/Images/AvatarView.h"
#include "OrvaneUI/Style/LayoutMirroring.h"

namespace orvane::ui {

QString AvatarsGroupView::letter(const std::optional<QString>& name) {
    if (!name || name->isEmpty()) return QStringLiteral("?");
    const QByteArray utf8 = name->toUtf8();
    const std::string_view first =
        orvane::essentials::characterAt(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), 0);
    return QString::fromUtf8(first.data(), static_cast<qsizetype>(first.size()));
}

std::optional<QString> AvatarsGroupView::counterText(std::size_t count) {
    if (count <= kMaxShown) return std::nullopt;
    return QStringLiteral("+%1").arg(count - kMaxShown);
}

std::optional<QUrl> AvatarsGroupView::pictureURL(const AvatarUser::AvatarURL& address) {
    if (const auto* url = std::get_if<QUrl>(&address)) return *url;
    if (const auto* text = std::get_if<QString>(&address)) return AvatarView::urlFromString(*text);
    return std::nullopt;
}

AvatarsGroupView::AvatarsGroupView(std::vector<AvatarUser> users, QWidget* parent) : QWidget(parent) {
    const std::size_t shown = std::min<std::size_t>(users.size(), kMaxShown);
    const auto place = [this](AvatarView* avatar) {
        avatar->size(kAvatarSize);
        // Later avatars lie over the earlier ones.
        avatar->raise();
        avatars_.push_back(avatar);
    };
    for (std::size_t i = 0; i < shown; ++i) {
        const AvatarUser& user = users[i];
        auto* avatar = new AvatarView(pictureURL(user.avatarURL), letter(user.name), this);
        avatar->setAccessibleName(user.name.value_or(QString()));
        place(avatar);
    }
    if (const auto counter = counterText(users.size())) {
        auto* avatar = new AvatarView(std::nullopt, *counter, this);
        avatar->setAccessibleName(*counter);
        place(avatar);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    placeAvatars();
}

// The first avatar at the leading edge, each next one a step towards the trailing edge.
void AvatarsGroupView::placeAvatars() {
    const int step = static_cast<int>(kAvatarSize) - kOverlap;
    const int side = static_cast<int>(kAvatarSize);
    for (std::size_t i = 0; i < avatars_.size(); ++i) {
        avatars_[i]->setGeometry(visualRect(this, QRect(static_cast<int>(i) * step, 0, side, side)));
    }
}

void AvatarsGroupView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeAvatars();
}

void AvatarsGroupView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) placeAvatars();
}

QSize AvatarsGroupView::sizeHint() const {
    if (avatars_.empty()) return {0, 0};
    const int step = static_cast<int>(kAvatarSize) - kOverlap;
    return {static_cast<int>(avatars_.size() - 1) * step + static_cast<int>(kAvatarSize), static_cast<int>(kAvatarSize)};
}

}  // namespace orvane::ui
