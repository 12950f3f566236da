#include "Nuvlo_Capture/Windows/UserAvatarView.h"

#include <QEvent>
#include <QTextBoundaryFinder>

#include <functional>

#include "NuvloUI/NuvloColor.h"
#include "NuvloUI/Qt/QtColor.h"
#include "OrvaneUI/Images/AvatarView.h"

namespace nuvlo::capture {

namespace {

class PaletteFollower final : public QObject {
public:
    PaletteFollower(QObject* parent, std::function<void()> action) : QObject(parent), action_(std::move(action)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) action_();
        return false;
    }

private:
    std::function<void()> action_;
};

}  // namespace

QString avatarFallbackText(const QString& name) {
    if (name.isEmpty()) return {};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = graphemes.toNextBoundary();
    return name.left(end > 0 ? end : name.size());
}

orvane::ui::AvatarView* makeUserAvatarView(const std::string& name, const std::string& avatarURL, qreal size,
                                           QWidget* parent) {
    const QString text = avatarFallbackText(QString::fromStdString(name));
    auto* avatar = new orvane::ui::AvatarView(orvane::ui::AvatarView::urlFromString(QString::fromStdString(avatarURL)),
                                              text, parent);
    avatar->size(size);
    const auto applyColour = [avatar] {
        avatar->bgColor(ui::toQColor(ui::foregroundColor(ui::NuvloColor::orange, ui::appearanceOf(avatar->palette()))));
    };
    applyColour();
    // A switch between the light and the dark palette redraws with the other orange.
    avatar->installEventFilter(new PaletteFollower(avatar, applyColour));
    return avatar;
}

}  // namespace nuvlo::capture
