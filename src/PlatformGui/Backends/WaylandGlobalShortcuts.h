#pragma once

#include <QDBusConnection>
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
    void onActivated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong timestamp, const QVariantMap& options);

private:
    void bind(QString trigger, unsigned generation);

    QDBusConnection bus_;
    QString service_;
    std::function<void()> handler_;
    mutable std::optional<bool> offersShortcuts_;
    QString session_;
    bool bound_ = false;
    unsigned generation_ = 0;  // a newer grab or a release makes an older binding's answer moot
};

}  // namespace nuvlo::platformgui
