/*
 * Checks the text made for an entry that opens files, then takes an autostart entry through its
 * life: written, read back, hidden by the desktop and removed. The second test points
 * XDG_CONFIG_HOME at a temporary folder before its first call, because the autostart functions
 * find their folder through that variable, and puts the earlier value back at the end.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#include "Platform/DesktopEntry/AutostartEntry.h"
#include "Platform/DesktopEntry/DesktopEntry.h"
#include "Platform/DesktopEntry/DesktopEntryError.h"

namespace {

using namespace nuvlo::platform;

// The path contains a space and so is quoted as a whole, while the option stays outside the
// quotes. %F stands for a list of files, where a scheme handler has %u for one URL.
TEST(DesktopEntry, AFilesEntryPassesItsOptionAndFilesAndIsNeverTheSchemeHandler) {
    DesktopEntry entry{"app.nuvlo.capture.upload", "Nuvlo Capture", "/opt/Nuvlo Capture/nuvlo", {}};
    entry.arguments = {"--upload"};
    entry.fileTypes = {"image/png", "image/jpeg"};
    entry.opens = DesktopEntry::Opens::files;
    entry.noDisplay = true;
    const std::string text = desktopEntryText(entry);
    EXPECT_NE(text.find("\nExec=\"/opt/Nuvlo Capture/nuvlo\" --upload %F\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nMimeType=image/png;image/jpeg;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nNoDisplay=true\n"), std::string::npos) << text;

    struct Bad {
        const char* name;
        DesktopEntry entry;
    };
    // Copies the valid entry and changes one field, so each refusal below has one cause.
    auto with = [&](auto change) {
        DesktopEntry copy = entry;
        change(copy);
        return copy;
    };
    const Bad bad[] = {
        {"argument with a space", with([](DesktopEntry& e) { e.arguments = {"--upload now"}; })},
        {"argument with a field code", with([](DesktopEntry& e) { e.arguments = {"%f"}; })},
        {"type without slash", with([](DesktopEntry& e) { e.fileTypes = {"png"}; })},
        {"type with a semicolon", with([](DesktopEntry& e) { e.fileTypes = {"image/png;x"}; })},
        {"file types opened as a URL", with([](DesktopEntry& e) { e.opens = DesktopEntry::Opens::url; })},
        {"schemes opened as files", with([](DesktopEntry& e) { e.schemes = {"nuvlo"}; })},
    };
    for (const Bad& b : bad) EXPECT_THROW(desktopEntryText(b.entry), DesktopEntryError) << b.name;
}

TEST(AutostartEntry, LaunchAtLoginWritesAndRemovesAPlainEntry) {
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const DesktopEntry entry{"app.nuvlo.capture", "Nuvlo Capture", "/usr/bin/nuvlo-capture", {"nuvlocapture"}};

    EXPECT_FALSE(isLaunchAtLogin(entry.applicationID));
    setLaunchAtLogin(entry, true);
    EXPECT_TRUE(isLaunchAtLogin(entry.applicationID));
    EXPECT_EQ(autostartEntryPath(entry.applicationID), config.path() + "/autostart/app.nuvlo.capture.desktop");
    QFile file(autostartEntryPath(entry.applicationID));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    file.close();
    EXPECT_TRUE(text.contains("\nExec=/usr/bin/nuvlo-capture\n")) << text.toStdString();
    // The entry does name a scheme, so this shows that it is left out on purpose of the autostart
    // file.
    EXPECT_FALSE(text.contains("MimeType")) << "an autostart entry handles no scheme";

    // A desktop that switched it off.
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("Hidden=true\n");
    file.close();
    // The file still exists here, so the answer must come from its content and not just from its
    // presence.
    EXPECT_FALSE(isLaunchAtLogin(entry.applicationID));

    setLaunchAtLogin(entry, false);
    EXPECT_FALSE(QFile::exists(autostartEntryPath(entry.applicationID)));
    setLaunchAtLogin(entry, false);  // already off

    // The application ID becomes the file name. With "../escape" the file would land one folder
    // above autostart, which is where the next check looks.
    EXPECT_THROW(setLaunchAtLogin({"../escape", "N", "/usr/bin/n", {}}, true), DesktopEntryError);
    EXPECT_FALSE(QFile::exists(config.path() + "/escape.desktop"));
    qputenv("XDG_CONFIG_HOME", previous);
}

}  // namespace
