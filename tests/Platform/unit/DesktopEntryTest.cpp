/*
 * Checks the text of desktop entries and which values are refused, then installs real entries and
 * asks xdg-mime and xdg-open whether the desktop finds them. The installing tests first create a
 * DesktopFolders, which redirects the data and configuration folders to a temporary place, so the
 * user's own handlers stay as they are. It has to exist before the first install and last until
 * the final query, since both the code under test and the child processes read those variables.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

#include "Platform/DesktopEntry/DesktopEntry.h"
#include "Platform/DesktopEntry/DesktopEntryError.h"
#include "support/RunTask.h"

namespace {

using namespace nuvlo::platform;
using nuvlo::testing::runTask;

// Returns the first line that begins with key, without its newline, or an empty string. The
// newline in front of the key keeps it from matching in the middle of a line, which also means the
// very first line is never found.
std::string lineStarting(const std::string& text, const std::string& key) {
    const std::size_t start = text.find("\n" + key);
    if (start == std::string::npos) return {};
    const std::size_t end = text.find('\n', start + 1);
    return text.substr(start + 1, end - start - 1);
}

// Everything but the program is fixed, so a test can vary the path alone or change single fields
// afterwards.
DesktopEntry entryFor(std::string program) {
    return {"app.nuvlo.capture", "Nuvlo Capture", std::move(program), {"NuvloCapture"}};
}

TEST(DesktopEntry, ExecNamesTheProgramExactlyAndPassesTheURLAsOneArgument) {
    struct Case {
        std::string program;
        std::string exec;
    };
    const Case cases[] = {
        {"/usr/bin/nuvlo-capture", R"(Exec=/usr/bin/nuvlo-capture %u)"},
        {"/opt/Nuvlo Capture/bin/nuvlo", R"(Exec="/opt/Nuvlo Capture/bin/nuvlo" %u)"},
        {"/opt/100%/nuvlo", R"(Exec=/opt/100%%/nuvlo %u)"},
        {"/opt/a\"b$c`d/nuvlo", R"(Exec="/opt/a\\"b\\$c\\`d/nuvlo" %u)"},
        {"/opt/back\\slash/nuvlo", R"(Exec="/opt/back\\\\slash/nuvlo" %u)"},
        {"/opt/it's;here/nuvlo", R"(Exec="/opt/it's;here/nuvlo" %u)"},
    };
    for (const Case& c : cases) {
        const std::string text = desktopEntryText(entryFor(c.program));
        EXPECT_EQ(lineStarting(text, "Exec="), c.exec) << c.program;
    }
}

TEST(DesktopEntry, DeclaresTheSchemesInLowercaseAndAsSpelledAndNothingElseOfTheSignIn) {
    DesktopEntry entry = entryFor("/usr/bin/nuvlo-capture");
    entry.schemes = {"NuvloCapture", "nuvlo-dev"};
    // The whole text is compared, so an additional line fails too. NuvloCapture appears in
    // lowercase and as spelled, while nuvlo-dev is already lowercase and appears once.
    EXPECT_EQ(desktopEntryText(entry), "[Desktop Entry]\n"
                                       "Type=Application\n"
                                       "Version=1.4\n"
                                       "Name=Nuvlo Capture\n"
                                       "Exec=/usr/bin/nuvlo-capture %u\n"
                                       "Terminal=false\n"
                                       "Categories=Utility;\n"
                                       "MimeType=x-scheme-handler/nuvlocapture;x-scheme-handler/NuvloCapture;"
                                       "x-scheme-handler/nuvlo-dev;\n");
}

TEST(DesktopEntry, ValuesThatWouldAddLinesOrBreakTheEntryAreRefused) {
    const auto withProgram = [](std::string program) { return entryFor(std::move(program)); };
    DesktopEntry newlineName = entryFor("/usr/bin/nuvlo");
    // Written as it is, the newline would start a second Exec line that names another program.
    newlineName.name = "Nuvlo\nExec=/bin/sh";
    DesktopEntry badScheme = entryFor("/usr/bin/nuvlo");
    badScheme.schemes = {"nuvlo capture"};
    DesktopEntry digitScheme = entryFor("/usr/bin/nuvlo");
    // A URL scheme has to begin with a letter.
    digitScheme.schemes = {"1nuvlo"};
    DesktopEntry pathID = entryFor("/usr/bin/nuvlo");
    // The ID names the file, so a slash in it would place the entry in another folder.
    pathID.applicationID = "../autostart/app";
    // A bare program name and an empty one are refused as well as a path with a newline.
    for (const DesktopEntry& entry : {withProgram("nuvlo-capture"), withProgram("/usr/bin/nuvlo\nMimeType=text/html;"),
                                      withProgram(""), newlineName, badScheme, digitScheme, pathID}) {
        try {
            desktopEntryText(entry);
            // Reached only when nothing was thrown; the entry's fields tell which of the seven was
            // accepted.
            ADD_FAILURE() << "accepted " << entry.program << " / " << entry.name << " / " << entry.applicationID;
        } catch (const DesktopEntryError& error) {
            EXPECT_EQ(error.kind(), DesktopEntryError::Kind::invalidValue);
        }
    }
}

// Points the desktop's data and configuration folders at a fresh place while it lives.
class DesktopFolders {
public:
    // The old values are read in the initializers, before the body overwrites them. root is a
    // member and so already exists when its path is used here.
    DesktopFolders() : savedData_(qgetenv("XDG_DATA_HOME")), savedConfig_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.path() + QStringLiteral("/data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + QStringLiteral("/config")));
    }
    // The variables are put back in the body, before root is destroyed and deletes its folder, so
    // they never name a folder that is gone.
    ~DesktopFolders() {
        restore("XDG_DATA_HOME", savedData_);
        restore("XDG_CONFIG_HOME", savedConfig_);
    }

    // Public, so that tests can place their own files in it and compare paths.
    QTemporaryDir root;

    // The environment for child processes. Without the variables that name a desktop, the xdg
    // tools take their generic way instead of calling the tools of KDE or GNOME, and without
    // BROWSER there is no browser to fall back on. The redirected folders are included, because
    // the environment is read after the constructor changed it.
    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                                 "BROWSER"}) {
            environment.remove(QString::fromLatin1(name));
        }
        return environment;
    }

    // Returns the file name of the entry that xdg-mime prints for the scheme, or an empty string
    // if it prints none.
    std::string defaultHandler(const QString& scheme) const {
        QProcess query;
        query.setProcessEnvironment(environment());
        query.start(QStringLiteral("xdg-mime"), {"query", "default", "x-scheme-handler/" + scheme});
        query.waitForFinished(30000);
        return query.readAllStandardOutput().trimmed().toStdString();
    }

private:
    static void restore(const char* name, const QByteArray& value) {
        // qgetenv returns a null array for a variable that was not set. Such a variable is removed
        // again, since leaving it empty would not be the same state.
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
    QByteArray savedData_;
    QByteArray savedConfig_;
};

TEST(DesktopEntryInstall, FirstStartInstallsAndRegistersLaterStartsLeaveTheUsersChoice) {
    DesktopFolders folders;
    // xdg-mime names only handlers whose program exists.
    const DesktopEntry entry = entryFor(QCoreApplication::applicationFilePath().toStdString());

    // True means that the entry was written and registered; the repeated call further down returns
    // false.
    EXPECT_TRUE(runTask(installDesktopEntry(entry)));
    QFile written(desktopEntryPath(entry.applicationID));
    EXPECT_EQ(written.fileName(), folders.root.path() + "/data/applications/app.nuvlo.capture.desktop");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().toStdString(), desktopEntryText(entry));
    EXPECT_EQ(folders.defaultHandler("nuvlocapture"), "app.nuvlo.capture.desktop");

    // The user picks another handler; the next start changes nothing.
    {
        // The inner block closes the file, so its content is on disk before xdg-mime looks for it.
        QFile other(folders.root.path() + "/data/applications/other.desktop");
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %u\n"
                    "MimeType=x-scheme-handler/nuvlocapture;\n");
    }
    QProcess choose;
    // Runs with this process's own environment, which already points at the temporary folders, so
    // the choice is stored there.
    choose.start(QStringLiteral("xdg-mime"), {"default", "other.desktop", "x-scheme-handler/nuvlocapture"});
    ASSERT_TRUE(choose.waitForFinished(30000));
    // The entry on disk already has the same text, so nothing is written or registered, and the
    // user's choice stands.
    EXPECT_FALSE(runTask(installDesktopEntry(entry)));
    EXPECT_EQ(folders.defaultHandler("nuvlocapture"), "other.desktop");

    // The program moved: the entry follows it and is registered again.
    EXPECT_TRUE(runTask(installDesktopEntry(entryFor(NUVLO_INSTANCE_STUB))));
    // The changed program path makes the text differ, and registering again takes the scheme back
    // from other.desktop.
    EXPECT_EQ(folders.defaultHandler("nuvlocapture"), "app.nuvlo.capture.desktop");
}

TEST(DesktopEntryInstall, OpeningACallbackURLStartsTheProgramWithTheURL) {
    DesktopFolders folders;
    // The program: records its arguments, one a line.
    const QString program = folders.root.path() + QStringLiteral("/nuvlo-recorder");
    // Must match the script, which writes to its own path with .args added.
    const QString record = program + QStringLiteral(".args");
    {
        // The block closes the script before anything tries to run it.
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    DesktopEntry entry = entryFor(program.toStdString());
    // One spelling is given, yet both URLs below have to work, which relies on the entry also
    // declaring the scheme in lowercase.
    entry.schemes = {"NuvloTest"};
    ASSERT_TRUE(runTask(installDesktopEntry(entry)));

    // What a browser does with the sign-in page's redirect, in either spelling of the scheme:
    // the generic xdg-open (no desktop environment; it needs only to believe that a display
    // exists) looks the handler up by the scheme exactly as the URL spells it.
    for (const QString& url : {QStringLiteral("NuvloTest://callback?token=abc.def-ghi&state=0123"),
                              QStringLiteral("nuvlotest://callback?token=abc.def-ghi&state=0123")}) {
        SCOPED_TRACE(url.toStdString());
        // Removes the record of the first URL, so the second cannot pass on a leftover.
        QFile::remove(record);
        QProcess open;
        QProcessEnvironment environment = folders.environment();
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":79"));
        open.setProcessEnvironment(environment);
        open.start(QStringLiteral("xdg-open"), {url});
        ASSERT_TRUE(open.waitForFinished(30000));
        EXPECT_EQ(open.exitCode(), 0) << open.readAllStandardError().toStdString();

        QFile arguments(record);
        ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
        // The script prints one line for each argument, so a URL split at the '&' or passed with
        // anything else would give a different text.
        EXPECT_EQ(arguments.readAll().toStdString(), url.toStdString() + "\n");
    }
}

}  // namespace
