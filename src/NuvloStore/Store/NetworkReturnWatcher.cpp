#include "NuvloStore/Store/NetworkReturnWatcher.h"

#include <QNetworkInformation>

#include <utility>

namespace nuvlo::store {

NetworkReturnWatcher::NetworkReturnWatcher(QDBusConnection systemBus, std::function<void()> returned, QObject* parent)
    : QObject(parent), returned_(std::move(returned)) {
    systemBus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                      SLOT(prepareForSleep(bool)));
    // Without a backend (no network manager) only the resume is told.
    if (!QNetworkInformation::loadDefaultBackend()) return;
    auto* information = QNetworkInformation::instance();
    if (information == nullptr) return;
    const auto lost = [](QNetworkInformation::Reachability reachability) {
        return reachability == QNetworkInformation::Reachability::Disconnected ||
               reachability == QNetworkInformation::Reachability::Local;
    };
    unreachable_ = lost(information->reachability());
    connect(information, &QNetworkInformation::reachabilityChanged, this,
            [this, lost](QNetworkInformation::Reachability reachability) {
                const bool wasUnreachable = std::exchange(unreachable_, lost(reachability));
                if (wasUnreachable && !unreachable_ && returned_) returned_();
            });
}

void NetworkReturnWatcher::prepareForSleep(bool sleeping) {
    if (!sleeping && returned_) returned_();
}

}  // namespace nuvlo::store
