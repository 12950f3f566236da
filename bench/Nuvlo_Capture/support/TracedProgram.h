#pragma once

// nuvlo-capture as a user runs it, signed in (a sign-in kept in the keyring), its trace
// (NUVLO_CAPTURE_TRACE) written to a file of the caller's home, its standard output thrown away.
// The benchmarks that drive the program from outside (XTEST keys, a watcher on the screen's
// pixels) start it with this; ending the object ends the program.

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "Figures.h"
#include "TimedProcess.h"

namespace nuvlo::bench {

class TracedProgram {
public:
    static std::string executable() { return NUVLO_BINARY_DIR "/src/Nuvlo_Capture/nuvlo-capture"; }

    explicit TracedProgram(const QTemporaryDir& home) : tracePath_(home.filePath("trace.log").toStdString()) {
        setenv("NUVLO_CAPTURE_TRACE", "1", 1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, tracePath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string program = executable();
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        const int error = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        unsetenv("NUVLO_CAPTURE_TRACE");  // later starts with --capture stay quiet
        if (error != 0) throw std::runtime_error("cannot start " + program);
    }
    ~TracedProgram() { terminateAndReap(pid_); }
    TracedProgram(const TracedProgram&) = delete;
    TracedProgram& operator=(const TracedProgram&) = delete;

    pid_t pid() const { return pid_; }

    // Waits for the trace (or anything the program wrote on its standard error) to hold `text`.
    bool waitFor(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(30)) const {
        const auto deadline = BenchClock::now() + limit;
        while (BenchClock::now() < deadline) {
            if (trace().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Everything the program wrote on its standard error so far.
    std::string trace() const {
        QFile file(QString::fromStdString(tracePath_));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    // Ready for a capture: the hotkey held and the workspace loaded (the Capture item enabled).
    bool waitUntilReady() const { return waitFor("ready hotkey=grabbed") && waitFor("menu Capture  ("); }

private:
    std::string tracePath_;
    pid_t pid_ = 0;
};

}  // namespace nuvlo::bench
