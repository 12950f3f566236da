#include "Platform/DesktopEntry/DesktopEntry.h"

#include <QCoroProcess>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <spdlog/logger.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <chrono>

#include "Platform/DesktopEntry/DesktopEntryError.h"
#include "NuvloRuntime/Logging.h"

namespace nuvlo::platform {

namespace {

using Kind = DesktopEntryError::Kind;

bool hasControlCharacter(const std::string& text) {
    for (const unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

bool isScheme(const std::string& text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front()))) return false;
    for (const unsigned char c : text) {
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

std::string lowercase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A string value: the backslash is the one character (besides control characters, refused
// before) that needs an escape.
std::string escapedString(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// Characters that make an Exec argument need quotes.
bool isReservedInExec(char c) {
    static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    return kReserved.find(c) != std::string_view::npos;
}

// The program as the first argument of Exec. Quoted only when it holds a reserved character:
// the generic xdg-open (no desktop environment) splits Exec at spaces and cannot read quotes.
// Inside quotes the characters special there are escaped; a literal "%" is doubled (field codes
// start with it); and the result is escaped once more as a string value (that escape is undone
// first when the entry is read).
std::string execArgument(const std::string& program) {
    std::string argument;
    for (const char c : program) {
        if (c == '%') argument += '%';
        argument += c;
    }
    if (std::none_of(program.begin(), program.end(), isReservedInExec)) return escapedString(argument);
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return escapedString(quoted);
}

void check(bool condition, const std::string& text) {
    if (!condition) throw DesktopEntryError(Kind::invalidValue, text);
}

std::vector<std::string> mimeTypes(const DesktopEntry& entry) {
    std::vector<std::string> types;
    for (const auto& scheme : entry.schemes) {
        check(isScheme(scheme), "\"" + scheme + "\" is not a URL scheme.");
        // Schemes are case-insensitive and browsers look the handler up in lowercase, but the
        // generic xdg-open (a session without a desktop environment) asks for the scheme as the
        // URL spells it and compares exactly: the entry answers to both spellings.
        types.push_back("x-scheme-handler/" + lowercase(scheme));
        if (scheme != lowercase(scheme)) types.push_back("x-scheme-handler/" + scheme);
    }
    return types;
}

bool isMimeType(const std::string& text) {
    const auto slash = text.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (i == slash) continue;
        if (!std::islower(c) && !std::isdigit(c) && c != '.' && c != '+' && c != '-') return false;
    }
    return true;
}

bool isPlainWord(const std::string& text) {
    if (text.empty()) return false;
    for (const unsigned char c : text) {
        if (!std::isalnum(c) && c != '-' && c != '_' && c != '=' && c != '.') return false;
    }
    return true;
}

}  // namespace

std::string desktopEntryText(const DesktopEntry& entry) {
    check(!entry.applicationID.empty() && entry.applicationID.find('/') == std::string::npos &&
              entry.applicationID.front() != '.' && !hasControlCharacter(entry.applicationID),
          "The application ID must be a plain file name.");
    check(!entry.name.empty() && !hasControlCharacter(entry.name), "The application name must be one line of text.");
    check(!entry.program.empty() && entry.program.front() == '/' && !hasControlCharacter(entry.program),
          "The program must be given by an absolute path without control characters.");

    std::string mimeTypeList;
    for (const auto& type : mimeTypes(entry)) mimeTypeList += type + ';';
    for (const auto& type : entry.fileTypes) {
        check(isMimeType(type), "\"" + type + "\" is not a MIME type.");
        mimeTypeList += type + ';';
    }
    check(entry.fileTypes.empty() || entry.opens == DesktopEntry::Opens::files, "An entry for file types must open files.");
    check(entry.schemes.empty() || entry.opens == DesktopEntry::Opens::url, "An entry for URL schemes must open URLs.");
    std::string command = execArgument(entry.program);
    for (const auto& argument : entry.arguments) {
        check(isPlainWord(argument), "\"" + argument + "\" is not a plain command-line word.");
        command += " " + argument;
    }
    if (entry.opens == DesktopEntry::Opens::url) command += " %u";
    if (entry.opens == DesktopEntry::Opens::files) command += " %F";

    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    // The newest version of the format that the validators of current distributions all know
    // (Debian 12's refuses 1.5); nothing newer than 1.0 is used.
    text += "Version=1.4\n";
    text += "Name=" + escapedString(entry.name) + "\n";
    text += "Exec=" + command + "\n";
    text += "Terminal=false\n";
    text += "Categories=Utility;\n";
    if (!mimeTypeList.empty()) text += "MimeType=" + mimeTypeList + "\n";
    if (entry.noDisplay) text += "NoDisplay=true\n";
    if (entry.takesScreenshots) text += "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n";
    return text;
}

QString desktopEntryPath(const std::string& applicationID) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications/") +
           QString::fromStdString(applicationID) + QStringLiteral(".desktop");
}

QCoro::Task<bool> installDesktopEntry(DesktopEntry entry) {
    static const auto log = runtime::logger("DesktopEntry");
    const std::string text = desktopEntryText(entry);
    const QString path = desktopEntryPath(entry.applicationID);

    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.size() == static_cast<qint64>(text.size()) &&
        existing.readAll().toStdString() == text) {
        co_return false;
    }
    existing.close();

    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        throw DesktopEntryError(Kind::writeFailed, "Cannot create the folder of " + path.toStdString() + ".");
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) !=
                                                static_cast<qint64>(text.size()) ||
        !file.commit()) {
        throw DesktopEntryError(Kind::writeFailed, "Cannot write " + path.toStdString() + ": " +
                                                       file.errorString().toStdString());
    }
    log->info("Wrote the desktop entry {}", path.toStdString());

    const auto types = mimeTypes(entry);
    if (types.empty()) co_return true;
    QStringList arguments{QStringLiteral("default"), QFileInfo(path).fileName()};
    for (const auto& type : types) arguments << QString::fromStdString(type);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    auto coProcess = qCoro(process);
    const QString program = QStringLiteral("xdg-mime");
    const bool started = co_await coProcess.start(program, arguments);
    if (!started) {
        throw DesktopEntryError(Kind::registrationFailed, "xdg-mime cannot be started: " +
                                                              process.errorString().toStdString());
    }
    const bool finished = co_await coProcess.waitForFinished(std::chrono::seconds(30));
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const std::string output = process.readAll().trimmed().toStdString();
        if (!finished) process.kill();
        // Without the registration the entry is of no use; removing it makes the next start try
        // again instead of finding it in place.
        QFile::remove(path);
        throw DesktopEntryError(Kind::registrationFailed,
                                "xdg-mime did not register the desktop entry" +
                                    (output.empty() ? std::string(".") : ": " + output));
    }
    co_return true;
}

}  // namespace nuvlo::platform
