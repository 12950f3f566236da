// GLib's headers name struct members "signals", which Qt defines as a keyword: GLib comes first.
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#include <xkbcommon/xkbcommon.h>

#include "PlatformGui/Backends/GnomeCustomShortcut.h"

#include <QStringList>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "PlatformGui/PlatformGuiError.h"

namespace nuvlo::platformgui {

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Settings = std::unique_ptr<GSettings, ObjectUnref>;

struct SchemaUnref {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};

[[noreturn]] void fail(PlatformGuiError::Code code, const std::string& message) { throw PlatformGuiError(code, message); }

bool schemaInstalled(const char* id) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return false;
    return std::unique_ptr<GSettingsSchema, SchemaUnref>(g_settings_schema_source_lookup(source, id, TRUE)) != nullptr;
}

// GSettings without a store of its own (no dconf) keeps writes in memory and says nothing: a
// shortcut "added" there would be gone, so that counts as settings that cannot be saved.
void checkSettingsCanBeSaved() {
    if (!schemaInstalled(GnomeCustomShortcut::kListSchema) || !schemaInstalled(GnomeCustomShortcut::kEntrySchema)) {
        fail(PlatformGuiError::Code::unsupportedSession, "GNOME's keyboard shortcut settings are not installed");
    }
    GSettingsBackend* backend = g_settings_backend_get_default();
    const std::string type = G_OBJECT_TYPE_NAME(backend);
    g_object_unref(backend);
    if (type == "GMemorySettingsBackend" || type == "GNullSettingsBackend") {
        fail(PlatformGuiError::Code::serviceUnavailable, "GNOME's settings cannot be saved here (no dconf settings store)");
    }
}

Settings listSettings() { return Settings(g_settings_new(GnomeCustomShortcut::kListSchema)); }
Settings entrySettings() { return Settings(g_settings_new_with_path(GnomeCustomShortcut::kEntrySchema, GnomeCustomShortcut::kEntryPath)); }

std::vector<std::string> listedEntries(GSettings* list) {
    std::vector<std::string> paths;
    gchar** values = g_settings_get_strv(list, GnomeCustomShortcut::kListKey);
    for (gchar** value = values; value && *value; ++value) paths.emplace_back(*value);
    g_strfreev(values);
    return paths;
}

void setListedEntries(GSettings* list, const std::vector<std::string>& paths) {
    std::vector<const gchar*> values;
    for (const std::string& path : paths) values.push_back(path.c_str());
    values.push_back(nullptr);
    if (!g_settings_set_strv(list, GnomeCustomShortcut::kListKey, values.data())) {
        fail(PlatformGuiError::Code::serviceUnavailable, "GNOME's list of custom shortcuts cannot be changed (it is locked)");
    }
}

void setString(GSettings* entry, const char* key, const QString& value) {
    if (!g_settings_set_string(entry, key, value.toUtf8().constData())) {
        fail(PlatformGuiError::Code::serviceUnavailable, std::string("GNOME's shortcut setting \"") + key + "\" cannot be changed (it is locked)");
    }
}

}  // namespace

bool GnomeCustomShortcut::isGnomeDesktop(const QString& currentDesktop) {
    const QStringList desktops = currentDesktop.split(u':', Qt::SkipEmptyParts);
    return desktops.contains(QStringLiteral("GNOME"), Qt::CaseInsensitive);
}

QString GnomeCustomShortcut::accelerator(const HotkeyChord& chord) {
    char name[64];
    if (chord.keySymbol == 0 || xkb_keysym_get_name(chord.keySymbol, name, sizeof name) <= 0) return {};
    // A keysym without a name comes back as its number ("0x1234"), which GNOME does not read.
    if (QByteArray(name).startsWith("0x")) return {};
    QString text;
    if (chord.modifiers.testFlag(Qt::ControlModifier)) text += QStringLiteral("<Control>");
    if (chord.modifiers.testFlag(Qt::AltModifier)) text += QStringLiteral("<Alt>");
    if (chord.modifiers.testFlag(Qt::ShiftModifier)) text += QStringLiteral("<Shift>");
    if (chord.modifiers.testFlag(Qt::MetaModifier)) text += QStringLiteral("<Super>");
    return text + QString::fromLatin1(name);
}

QString GnomeCustomShortcut::desktopName() const { return QStringLiteral("GNOME"); }

bool GnomeCustomShortcut::hasEntry() const {
    if (!schemaInstalled(kListSchema)) return false;
    const std::vector<std::string> paths = listedEntries(listSettings().get());
    return std::find(paths.begin(), paths.end(), kEntryPath) != paths.end();
}

void GnomeCustomShortcut::add(const HotkeyChord& chord, const QString& command) {
    const QString keys = accelerator(chord);
    if (keys.isEmpty()) fail(PlatformGuiError::Code::unsupportedSession, "GNOME has no name for the capture hotkey's key");
    checkSettingsCanBeSaved();
    // The entry is complete before it is listed: the settings daemon never sees half of it.
    const Settings entry = entrySettings();
    setString(entry.get(), "name", QString::fromLatin1(kEntryName));
    setString(entry.get(), "command", command);
    setString(entry.get(), "binding", keys);
    const Settings list = listSettings();
    std::vector<std::string> paths = listedEntries(list.get());
    if (std::find(paths.begin(), paths.end(), kEntryPath) == paths.end()) {
        paths.emplace_back(kEntryPath);
        setListedEntries(list.get(), paths);
    }
    g_settings_sync();
}

void GnomeCustomShortcut::remove() {
    checkSettingsCanBeSaved();
    const Settings list = listSettings();
    std::vector<std::string> paths = listedEntries(list.get());
    const auto ours = std::remove(paths.begin(), paths.end(), std::string(kEntryPath));
    if (ours != paths.end()) {
        paths.erase(ours, paths.end());
        setListedEntries(list.get(), paths);
    }
    const Settings entry = entrySettings();
    for (const char* key : {"name", "command", "binding"}) g_settings_reset(entry.get(), key);
    g_settings_sync();
}

}  // namespace nuvlo::platformgui
