#include "NuvloEditor/LinkOpening.h"

#include <QDesktopServices>

namespace nuvlo::editor {

namespace {
std::function<void(const QUrl&)>& opener() {
    static std::function<void(const QUrl&)> slot;
    return slot;
}
}  // namespace

std::optional<QUrl> openableLink(const QString& target) {
    const QUrl url(target.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    return url;
}

bool openLink(const QString& target) {
    const auto url = openableLink(target);
    if (!url) return false;
    if (opener()) {
        opener()(*url);
    } else {
        QDesktopServices::openUrl(*url);
    }
    return true;
}

void setLinkOpener(std::function<void(const QUrl&)> replacement) { opener() = std::move(replacement); }

}  // namespace nuvlo::editor
