#pragma once

// A compact row of small round avatars for a list of users, from the leading edge: the first
// five, each overlapping the one before by 6 points, then a counter avatar "+N" for the rest.
// Each avatar shows the user's picture or, until there is one, the first character of the name
// ("?" without a name).

#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>
#include <variant>
#include <vector>

namespace orvane::ui {

class AvatarView;

// What the group needs of one user. The picture's address is a URL, a text to read as one, or
// nothing.
struct AvatarUser {
    using AvatarURL = std::variant<std::monostate, QUrl, QString>;
    QString id;
    std::optional<QString> name;
    AvatarURL avatarURL;
    friend bool operator==(const AvatarUser&, const AvatarUser&) = default;
};

class AvatarsGroupView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxShown = 5;
    static constexpr qreal kAvatarSize = 20;
    static constexpr int kOverlap = 6;

    explicit AvatarsGroupView(std::vector<AvatarUser> users, QWidget* parent = nullptr);

    // The letter of a user's avatar: the first character (grapheme) of the name, or "?".
    static QString letter(const std::optional<QString>& name);
    // The counter's text for `count` users, when there is a counter.
    static std::optional<QString> counterText(std::size_t count);
    // The picture address of a user as the avatar reads it.
    static std::optional<QUrl> pictureURL(const AvatarUser::AvatarURL& address);

    // The avatars in order, the counter last.
    const std::vector<AvatarView*>& avatars() const noexcept { return avatars_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeAvatars();

    std::vector<AvatarView*> avatars_;
};

}  // namespace orvane::ui
