#pragma once

// The round picture of a person (the signed-in user, a workspace member): the picture at the
// person's avatar address when it loads, otherwise the first character of the name in white on
// an orange disc. The orange is the same for everyone and follows the light or dark palette.

#include <QString>

#include <string>

class QWidget;

namespace orvane::ui {
class AvatarView;
}

namespace nuvlo::capture {

// The first user-perceived character of `name` (a letter with its accents, an emoji), case kept;
// empty for an empty name.
QString avatarFallbackText(const QString& name);

orvane::ui::AvatarView* makeUserAvatarView(const std::string& name, const std::string& avatarURL, qreal size,
                                           QWidget* parent = nullptr);

}  // namespace nuvlo::capture
