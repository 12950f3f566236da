#pragma once

// What a start of the program asks for, read from its arguments (its own, or those a second start
// handed over in an InstanceMessage):
//
//     nuvlo-capture                        start (or show the running instance)
//     nuvlo-capture --capture              start a capture
//     nuvlo-capture --upload FILE...       send image files as a capture
//     nuvlo-capture <scheme>://...         a sign-in callback
//
// Relative files are resolved against the working directory of the start that named them;
// "file://" URLs (as file managers pass them) become paths. Nothing is opened here.

#include <string>
#include <vector>

namespace nuvlo::platform {

struct InstanceMessage;

struct LaunchCommand {
    enum class Kind { show, capture, upload, openURL };
    Kind kind = Kind::show;
    std::vector<std::string> files;  // upload: absolute paths, in the order given
    std::string url;                 // openURL

    friend bool operator==(const LaunchCommand&, const LaunchCommand&) = default;
};

// Throws SingleInstanceError (invalidArguments) for an unknown option, --upload without files or
// with a relative file and no working directory, or options that do not go together.
LaunchCommand parseLaunchCommand(const std::vector<std::string>& arguments, const std::string& workingDirectory);
LaunchCommand parseLaunchCommand(const InstanceMessage& message);

}  // namespace nuvlo::platform
