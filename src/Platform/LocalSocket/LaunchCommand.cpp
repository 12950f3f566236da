/*
 * Turns a start's argument list into a LaunchCommand, or throws when it matches no accepted form.
 * The first argument picks the form, and upload files go through absoluteFile before they are
 * stored. Arguments from an InstanceMessage run through the same parser, so both sources obey the
 * same rules.
 */
#include "Platform/LocalSocket/LaunchCommand.h"

#include <QString>
#include <QUrl>

#include <filesystem>

#include "Platform/LocalSocket/InstanceMessage.h"
#include "Platform/LocalSocket/SingleInstanceError.h"

namespace nuvlo::platform {

namespace {

[[noreturn]] void invalid(const std::string& text) { throw SingleInstanceError(SingleInstanceError::Kind::invalidArguments, text); }

// The working directory matters only for a relative path and must then be absolute: "../a.png"
// with "/home/u/docs" becomes "/home/u/a.png".
std::string absoluteFile(const std::string& argument, const std::string& workingDirectory) {
    std::string path = argument;
    if (argument.starts_with("file:")) {
        const QUrl url(QString::fromStdString(argument));
        if (!url.isValid() || !url.isLocalFile() || !(url.host().isEmpty() || url.host() == QLatin1String("localhost"))) invalid("\"" + argument + "\" is not a local file.");
        path = url.toLocalFile().toStdString();
    }
    // An empty name would otherwise count as relative and resolve to the working directory itself.
    if (path.empty()) invalid("An empty file name was given.");
    std::filesystem::path file(path);
    if (file.is_relative()) {
        if (workingDirectory.empty() || !std::filesystem::path(workingDirectory).is_absolute()) {
            invalid("\"" + argument + "\" is relative and the working directory is unknown.");
        }
        file = std::filesystem::path(workingDirectory) / file;
    }
    return file.lexically_normal().string();
}

bool looksLikeURL(const std::string& argument) {
    const auto colon = argument.find("://");
    return colon != std::string::npos && colon > 0 && argument.find('/') > colon;
}

}  // namespace

LaunchCommand parseLaunchCommand(const std::vector<std::string>& arguments, const std::string& workingDirectory) {
    LaunchCommand command;
    if (arguments.empty()) return command;
    const std::string& first = arguments.front();
    if (first == "--capture") {
        if (arguments.size() != 1) invalid("--capture takes no further arguments.");
        command.kind = LaunchCommand::Kind::capture;
        return command;
    }
    if (first == "--upload") {
        if (arguments.size() == 1) invalid("--upload needs at least one file.");
        command.kind = LaunchCommand::Kind::upload;
        for (std::size_t i = 1; i < arguments.size(); ++i) command.files.push_back(absoluteFile(arguments[i], workingDirectory));
        return command;
    }
    if (arguments.size() == 1 && !first.starts_with("-") && looksLikeURL(first) && !first.starts_with("file:")) {
        command.kind = LaunchCommand::Kind::openURL;
        command.url = first;
        return command;
    }
    invalid("Unknown arguments; use --capture, --upload FILE... or a callback URL.");
}

LaunchCommand parseLaunchCommand(const InstanceMessage& message) {
    // With no working directory in the message, relative upload files are refused while absolute
    // ones still parse.
    return parseLaunchCommand(message.arguments, message.workingDirectory.value_or(""));
}

}  // namespace nuvlo::platform
