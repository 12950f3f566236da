#include "PlatformGui/Browser/WebBrowser.h"

#include <QDesktopServices>
#include <QUrl>

namespace nuvlo::platformgui {

bool openInBrowser(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) return false;
    return QDesktopServices::openUrl(url);
}

}  // namespace nuvlo::platformgui
