/*
 * Starts xdg-open detached; true means the process started, not that a page opened.
 */
#include "NuvloAuth/XdgOpenLauncher.h"

#include <QProcess>
#include <QUrl>

namespace nuvlo::auth {

bool XdgOpenLauncher::open(const QUrl& url) {
    if (!url.isValid()) return false;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

}  // namespace nuvlo::auth
