#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QImage>
#include <QString>
#include <QStringList>

#include <chrono>
#include <vector>

namespace nuvlo::platformgui {

// KWin's own screenshot interface (org.kde.KWin.ScreenShot2), one screen at a time: each
// output's own pixels at its own scale, where the screenshot portal hands out one picture of the
// whole desktop drawn at the greatest scale. KWin lets only programs whose desktop entry asks for
// it (X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2) use it, and offers it only while
// it composites with OpenGL. The pixels come through a pipe handed over with the call.
class KWinScreenShot {
public:
    static constexpr const char* kService = "org.kde.KWin.ScreenShot2";
    static constexpr const char* kPath = "/org/kde/KWin/ScreenShot2";
    static constexpr const char* kInterface = "org.kde.KWin.ScreenShot2";

    struct Outcome {
        // Whether KWin answered for this program at all: false when the interface is missing or
        // refuses this program (no desktop entry asking for it), so the caller goes elsewhere.
        bool offered = false;
        // One per screen asked for, in that order, as RGB32; empty on failure.
        std::vector<QImage> images;
        QString error;
    };

    explicit KWinScreenShot(QDBusConnection bus, QString service = QString::fromLatin1(kService));
    // Each named screen (QScreen::name(), KWin's output names), without the pointer.
    QCoro::Task<Outcome> captureScreens(QStringList names);
    void setTimeout(std::chrono::milliseconds timeout) noexcept { timeout_ = timeout; }

private:
    QDBusConnection bus_;
    QString service_;
    std::chrono::milliseconds timeout_{std::chrono::seconds(10)};
};

}  // namespace nuvlo::platformgui
