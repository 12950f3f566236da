#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

#include "PlatformGui/Hotkey/GlobalHotkey.h"

namespace nuvlo::platformgui {

// The text the desktop shortcut portal takes as a preferred trigger ("CTRL+SHIFT+a"); empty when
// the key has no name we know, so the desktop lets the user pick one.
QString portalTrigger(const HotkeyChord& chord);

// The capture shortcut of a Wayland session. Where the desktop portal offers GlobalShortcuts, a
// portal session holds the one shortcut ("capture"): its preferred trigger goes with the
// session's creation and is bound right after, and the portal's Activated signal for it calls the
// pressed handler. Where the portal does not offer it, `grab` throws unsupportedSession and
// desktopShortcutCommand() names the command to bind in the desktop's own keyboard settings.
class WaylandGlobalShortcuts final : public QObject, public GlobalHotkey {
    Q_OBJECT
public:
    static constexpr const char* kShortcutId = "capture";
    // The session's token, the same in every run: a desktop may file the program's shortcuts
    // under it (KDE Plasma names its shortcut group after it when the portal knows no application
    // ID), so the key bound in the first run, or changed since in the desktop's settings, is found
    // again. A token of its own in each run made a new group each time, whose key the old group
    // still held: from the second run on the key did nothing.
    static constexpr const char* kSessionToken = "nuvlo_capture";
    static constexpr const char* kCaptureCommand = "nuvlo-capture --capture";

    explicit WaylandGlobalShortcuts(QDBusConnection bus = QDBusConnection::sessionBus(),
                                    QString portalService = QStringLiteral("org.freedesktop.portal.Desktop"));
    ~WaylandGlobalShortcuts() override;

    void grab(const HotkeyChord& chord) override;
    void release() override;
    void setPressedHandler(std::function<void()> handler) override { handler_ = std::move(handler); }
    QString desktopShortcutCommand() const override;

    // Whether the portal answers for GlobalShortcuts (asked once, then remembered).
    bool portalOffersShortcuts() const;
    // The portal session once it is bound; empty before and after.
    QString sessionPath() const { return bound_ ? session_ : QString(); }

signals:
    // The portal session is bound (true) or could not be made (false, with the reason logged).
    void bindingFinished(bool bound);

private slots:
    // Activated(o session, s shortcut id, t timestamp, a{sv} options), read from the message.
    void onActivated(const QDBusMessage& message);

private:
    void listen();
    void bind(QString trigger, unsigned generation);

    QDBusConnection bus_;
    QString service_;
    std::function<void()> handler_;
    mutable std::optional<bool> offersShortcuts_;
    QString session_;
    bool bound_ = false;
    bool listening_ = false;
    unsigned generation_ = 0;  // a newer grab or a release makes an older binding's answer moot
};

}  // namespace nuvlo::platformgui
