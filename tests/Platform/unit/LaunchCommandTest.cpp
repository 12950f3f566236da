/*
 * Turns the arguments of a start into a single LaunchCommand and checks what comes out, or that
 * SingleInstanceError comes instead. Relative file names are resolved against the working
 * directory that travels with the arguments, so the result holds absolute paths. An
 * InstanceMessage goes through an overload that takes both from the message.
 */
#include <gtest/gtest.h>

#include "Platform/LocalSocket/InstanceMessage.h"
#include "Platform/LocalSocket/LaunchCommand.h"
#include "Platform/LocalSocket/SingleInstanceError.h"

namespace {

using nuvlo::platform::LaunchCommand;
using nuvlo::platform::parseLaunchCommand;
using Kind = LaunchCommand::Kind;

TEST(LaunchCommand, ArgumentsBecomeOneCommand) {
    // The expected command lists its kind, its files and its URL in that order. In the upload case
    // "../c.png" under "/home/ada/shots" becomes "/home/ada/c.png", while the absolute
    // "/pics/b.png" stays as it is.
    struct Case {
        std::vector<std::string> arguments;
        std::string workingDirectory;
        LaunchCommand expected;
    };
    const Case cases[] = {
        {{}, "", {Kind::show, {}, ""}},
        {{"--capture"}, "", {Kind::capture, {}, ""}},
        {{"--upload", "a.png", "/pics/b.png", "../c.png"}, "/home/ada/shots", {Kind::upload, {"/home/ada/shots/a.png", "/pics/b.png", "/home/ada/c.png"}, ""}},
        {{"--upload", "file:///pics/with%20space.png"}, "", {Kind::upload, {"/pics/with space.png"}, ""}},
        {{"--upload", "--capture"}, "/w", {Kind::upload, {"/w/--capture"}, ""}},  // after --upload everything is a file
        {{"nuvlocapture://callback?token=x"}, "", {Kind::openURL, {}, "nuvlocapture://callback?token=x"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseLaunchCommand(c.arguments, c.workingDirectory), c.expected) << (c.arguments.empty() ? "" : c.arguments[0]);
    }

    // The overload for a received message must use the sender's directory: "x.png" sent from
    // "/tmp" is "/tmp/x.png".
    nuvlo::platform::InstanceMessage message;
    message.arguments = {"--upload", "x.png"};
    message.workingDirectory = "/tmp";
    EXPECT_EQ(parseLaunchCommand(message).files, std::vector<std::string>{"/tmp/x.png"});
}

TEST(LaunchCommand, WhatItCannotDoIsRefused) {
    const std::vector<std::vector<std::string>> refused = {
        {"--upload"},                       // no files
        {"--upload", "relative.png"},       // relative without a working directory
        {"--upload", "file://host/x.png"},  // not a local file
        {"--capture", "extra"},
        {"--uplaod", "a.png"},
        {"plain-word"},
        {"file:///etc/passwd"},             // files go through --upload only
        {"a://b", "c://d"},
    };
    for (const auto& arguments : refused) {
        try {
            // The working directory is empty for every case, which is what makes "relative.png"
            // impossible to resolve.
            parseLaunchCommand(arguments, "");
            ADD_FAILURE() << arguments[0] << " was accepted";
        } catch (const nuvlo::platform::SingleInstanceError& error) {
            // Each refusal must carry the same kind; an exception of another type would escape the
            // catch and fail the test.
            EXPECT_EQ(error.kind(), nuvlo::platform::SingleInstanceError::Kind::invalidArguments);
        }
    }
}

}  // namespace
