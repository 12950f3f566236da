#pragma once

// KWin's screenshot interface as KWin 5.27 and 6 answer CaptureScreen, for the private session
// bus, on a connection and under a name of its own: each named screen's picture written raw
// into the pipe the caller hands over (after the reply, from a thread of its own, as KWin does),
// its size, row length and QImage format in the reply. It may refuse the caller as KWin refuses
// a program whose desktop entry does not ask for the interface, or write less than it says.

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QImage>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <thread>
#include <vector>

namespace nuvlo::platformgui::testing {

class FakeKWinScreenShot final : public QDBusVirtualObject {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.nuvlo.test.FakeKWinScreenShot";

    FakeKWinScreenShot();
    ~FakeKWinScreenShot() override;
    bool isRegistered() const { return registered_; }

    // Each screen's picture by its name; a screen without one is an unknown screen.
    QMap<QString, QImage> screens;
    bool refuse = false;
    bool writeShort = false;

    struct Call {
        QString screen;
        QVariantMap options;
    };
    std::vector<Call> calls() const {
        QMutexLocker lock(&mutex_);
        return calls_;
    }

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    mutable QMutex mutex_;
    std::vector<Call> calls_;
    std::vector<std::thread> writers_;
    QDBusConnection bus_;
    bool registered_ = false;
};

}  // namespace nuvlo::platformgui::testing
