// nuvlo-capture: the tray application. The service environment is fixed before anything else
// exists, so every store, client and host value made later sees it. One instance runs per user;
// a later start hands its request (a capture, image files, a sign-in callback) to it and exits.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>


#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "NuvloDeployment.h"
#include "Nuvlo_Capture/Program/CaptureApplication.h"
#include "Nuvlo_Capture/Program/ProcessSettings.h"
#include "Nuvlo_Capture/Program/ProgramTrace.h"
#include "Nuvlo_Capture/Program/TerminationSignals.h"
#include "Nuvlo_Capture/Program/WindowContents.h"
#include "Nuvlo_Capture/Shell/ImageHandOver.h"
#include "NuvloCore/NuvloEnv.h"
#include "NuvloRuntime/Logging.h"
#include "Platform/LocalSocket/InstanceMessage.h"
#include "Platform/LocalSocket/LaunchCommand.h"
#include "Platform/LocalSocket/ProcessArguments.h"
#include "Platform/LocalSocket/RuntimeDirectory.h"
#include "Platform/LocalSocket/SingleInstance.h"
#include "Platform/Network/TrustedAuthorities.h"
#include "PlatformGui/Activation/WindowActivation.h"
#include "PlatformGui/Hotkey/HotkeyText.h"
#include "PlatformGui/PlatformServices.h"
#include "OrvaneUI/Style/EmojiFonts.h"

namespace {

using nuvlo::core::NuvloEnv;

// The test build talks to the AI development deployment, every other build to the live one;
// only an exact match of the application ID makes a test build.
NuvloEnv::EnvType environmentOf(std::string_view applicationID) {
    return applicationID == nuvlo::deployment::testBuildID ? NuvloEnv::EnvType::aiDev : NuvloEnv::EnvType::aiLive;
}

// The command line a user or the desktop gives. The options that ask the running program for
// something (a capture, files, a sign-in callback) are read once more, by the launch command that
// is handed to the running instance; here they are checked and described for --help.
struct CommandLine {
    QCommandLineParser parser;
    QCommandLineOption helpOption{{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
                            QStringLiteral("Print this help, then exit.")};
    QCommandLineOption helpAllOption{QStringLiteral("help-all"),
                               QStringLiteral("Print this help and the Qt settings the program takes from the environment, then exit.")};
    QCommandLineOption version{QStringLiteral("version"), QStringLiteral("Print the program's name and version, then exit.")};
    QCommandLineOption capture{QStringLiteral("capture"), QStringLiteral("Start a capture (in the running program, or in this one).")};
    QCommandLineOption upload{QStringLiteral("upload"), QStringLiteral("Send the image FILEs given after it as a capture.")};
    QCommandLineOption logLevel{QStringLiteral("log-level"),
                                QStringLiteral("What the program logs on standard error: trace, debug, info (also every request "
                                               "and response), warn (the default), error or off. NUVLO_LOG_LEVEL in the environment sets "
                                               "the same."),
                                QStringLiteral("level")};

    // Without an application object yet, Qt cannot name the program in the usage line.
    QString help() const { return parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("nuvlo-capture")); }
    // --help-all: Qt's own command-line options are not taken here (the program reads its whole
    // command line itself); Qt takes the same settings from the environment.
    QString helpAll() const {
        return help() + QStringLiteral(
                            "\nQt's settings, from the environment:\n"
                            "  QT_QPA_PLATFORM         The display system: xcb (X11) or wayland; chosen from the session when unset.\n"
                            "  DISPLAY                 The X display to show on.\n"
                            "  WAYLAND_DISPLAY         The Wayland compositor to show on.\n"
                            "  QT_SCALE_FACTOR         A scale for every window, on top of the screens' own.\n"
                            "  QT_QPA_PLATFORMTHEME    The desktop's look: gtk3, xdgdesktopportal, ...\n");
    }

    CommandLine() {
        parser.setApplicationDescription(QStringLiteral("Captures a part of the screen into your workspace; it lives in the tray."));
        // Our own help options: Qt's would promise "Qt specific options" that this program does
        // not take from its command line.
        parser.addOptions({helpOption, helpAllOption, version, capture, upload, logLevel});
        parser.addPositionalArgument(QStringLiteral("FILE|URL"),
                                     QStringLiteral("The image files of --upload, or the sign-in callback URL the desktop hands over."),
                                     QStringLiteral("[FILE...|URL]"));
    }
};

// The arguments without the log level, which concerns this start only, not the running program.
std::vector<std::string> withoutLogLevel(const std::vector<std::string>& arguments) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--log-level") {
            ++i;
            continue;
        }
        if (arguments[i].starts_with("--log-level=")) continue;
        kept.push_back(arguments[i]);
    }
    return kept;
}

// The installed program says little unless asked: warnings and errors, not every request.
void chooseLogLevel(const CommandLine& commandLine) {
    if (commandLine.parser.isSet(commandLine.logLevel)) {
        ::setenv("NUVLO_LOG_LEVEL", commandLine.parser.value(commandLine.logLevel).toUtf8().constData(), 1);
    } else {
        ::setenv("NUVLO_LOG_LEVEL", "warn", 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    nuvlo::capture::applyProcessSettings();
    CommandLine commandLine;
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i) arguments.push_back(QString::fromLocal8Bit(argv[i]));
        if (!commandLine.parser.parse(arguments)) {
            std::fprintf(stderr, "nuvlo-capture: %s\n%s", commandLine.parser.errorText().toLocal8Bit().constData(),
                         commandLine.help().toLocal8Bit().constData());
            return 2;
        }
    }
    // Answered before anything needs a display.
    if (commandLine.parser.isSet(QStringLiteral("help-all"))) {
        std::printf("%s", commandLine.helpAll().toLocal8Bit().constData());
        return 0;
    }
    if (commandLine.parser.isSet(QStringLiteral("help"))) {
        std::printf("%s", commandLine.help().toLocal8Bit().constData());
        return 0;
    }
    if (commandLine.parser.isSet(commandLine.version)) {
        std::printf("%s %s\n", nuvlo::deployment::productName, nuvlo::deployment::applicationVersion);
        return 0;
    }
    chooseLogLevel(commandLine);
    nuvlo::capture::ProgramTrace::enabled();
    NuvloEnv::setEnv(environmentOf(nuvlo::deployment::applicationID));

    // Before Qt takes it from the environment: what the desktop gave this start to show a window
    // with, for the running instance when this start hands its request over.
    const std::string activationToken = nuvlo::platformgui::activationTokenOfThisStart();
    // In a Wayland session Qt's Wayland platform, so the overlays cover each output themselves.
    nuvlo::platformgui::choosePreferredQtPlatform();
    // No shared GL contexts asked for here: they load the GL driver at every start. The web
    // engine of embeds, the one user of them, sets them up as it is loaded.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("nuvlo-capture"));
    QApplication::setApplicationVersion(QString::fromUtf8(nuvlo::deployment::applicationVersion));
    // The program lives in the tray: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    nuvlo::platformgui::nameTheLogoKeySuper(application);
    const auto log = nuvlo::runtime::logger("NuvloCapture");

    nuvlo::platform::InstanceMessage message;
    message.arguments = withoutLogLevel(nuvlo::platform::takeProcessArguments(argc, argv));
    message.workingDirectory = QDir::currentPath().toStdString();
    if (!activationToken.empty()) message.activationToken = activationToken;
    nuvlo::platform::LaunchCommand command;
    try {
        command = nuvlo::platform::parseLaunchCommand(message.arguments, *message.workingDirectory);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "nuvlo-capture: %s\n%s", error.what(), commandLine.help().toLocal8Bit().constData());
        return 2;
    }
    // Files that cannot be sent are refused here, where the one who named them reads the answer.
    if (command.kind == nuvlo::platform::LaunchCommand::Kind::upload) {
        if (const std::string problem = nuvlo::capture::handOverProblem(command.files); !problem.empty()) {
            std::fprintf(stderr, "nuvlo-capture: nothing sent: %s\n", problem.c_str());
            return 1;
        }
    }

    std::unique_ptr<nuvlo::platform::SingleInstance> instance;
    try {
        nuvlo::platform::SingleInstance::Options options;
        options.directory = nuvlo::platform::defaultInstanceDirectory(nuvlo::deployment::applicationID);
        instance = nuvlo::platform::SingleInstance::claim(options, message);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "nuvlo-capture: %s\n", error.what());
        return 1;
    }
    if (!instance) return 0;  // the running instance took the request

    nuvlo::capture::CaptureApplication::Options options;
    options.beforeFirstWindow = [log] {
        if (!orvane::ui::preferColorEmoji()) {
            log->warn("The colour emoji font ({}) is not installed: emoji show in black and white", orvane::ui::kColorEmojiFamily);
        }
    };
    nuvlo::capture::CaptureApplication capture(std::move(options));
    nuvlo::capture::registerWindowContents(capture);
    instance->server().setHandler([&capture, &log](nuvlo::platform::InstanceMessage received) {
        try {
            capture.handleHandedOver(nuvlo::platform::parseLaunchCommand(received), received.activationToken.value_or(""));
        } catch (const std::exception& error) {
            nuvlo::runtime::logError(*log, error, "a request of a later start");
        }
    });
    nuvlo::capture::quitOnTerminationSignals([] { QApplication::quit(); });
    // The system's authorities that the HTTPS requests need are read on a thread of their own
    // once the tray icon and the hotkey are there: reading them loads the TLS libraries and takes
    // a core for a tenth of a second, which the start must not share. The first requests wait for
    // them with the event loop running.
    QObject::connect(&capture, &nuvlo::capture::CaptureApplication::ready, [] { nuvlo::platform::startReadingSystemAuthorities(); });
    capture.start();
    capture.handle(command);
    const int status = QApplication::exec();
    nuvlo::capture::ProgramTrace::write("quit");
    return status;
}
