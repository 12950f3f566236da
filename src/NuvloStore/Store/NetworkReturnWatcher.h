#pragma once

#include <QDBusConnection>
#include <QObject>

#include <functional>

namespace nuvlo::store {

// Tells when the network is back after a pause the realtime connections cannot see by
// themselves: the machine resumed from suspend (logind's PrepareForSleep(false) on the given
// system bus), or the network became reachable again after it was not (QNetworkInformation,
// where the platform has a backend). `returned` runs on the thread of the watcher.
class NetworkReturnWatcher : public QObject {
    Q_OBJECT

public:
    NetworkReturnWatcher(QDBusConnection systemBus, std::function<void()> returned, QObject* parent = nullptr);

private slots:
    void prepareForSleep(bool sleeping);

private:
    std::function<void()> returned_;
    bool unreachable_ = false;
};

}  // namespace nuvlo::store
