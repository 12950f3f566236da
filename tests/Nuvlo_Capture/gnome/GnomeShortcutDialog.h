#pragma once

// GNOME Settings' dialog that asks the user whether a program may have the global shortcuts it
// asks the desktop portal for, played by the test. GNOME's portal backend asks GNOME Settings
// over the session bus (org.gnome.Settings.GlobalShortcutsProvider) for every binding and grabs
// the keys the answer names in the shell; the headless session has no GNOME Settings, so this
// stand-in holds that name and answers as a user who accepts the keys the program proposed.
// What the portal asked is kept for the test to check.

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace nuvlo::testing {

class GnomeShortcutDialog final : public QDBusVirtualObject {
public:
    static constexpr const char* kService = "org.gnome.Settings.GlobalShortcutsProvider";
    static constexpr const char* kPath = "/org/gnome/Settings/GlobalShortcutsProvider";

    GnomeShortcutDialog();
    ~GnomeShortcutDialog() override;
    GnomeShortcutDialog(const GnomeShortcutDialog&) = delete;
    GnomeShortcutDialog& operator=(const GnomeShortcutDialog&) = delete;

    bool isRegistered() const { return registered_; }

    // One shortcut the portal asked about: its id and the key it proposed, in GNOME's notation
    // ("<shift><super>a"), empty when none was proposed.
    struct Asked {
        QString id;
        QString preferredTrigger;
    };
    std::vector<Asked> asked;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QDBusConnection bus_;
    bool registered_ = false;
};

}  // namespace nuvlo::testing
