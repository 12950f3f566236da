#pragma once

#include <stdexcept>
#include <string>

namespace nuvlo::platform {

// Why this process could neither become the running instance nor hand its arguments to it.
class SingleInstanceError : public std::runtime_error {
public:
    enum class Kind {
        noRuntimeDirectory,  // no user-private runtime folder to put the socket in
        untrustedDirectory,  // the socket folder is not ours alone (owner, mode, symbolic link)
        untrustedSocket,     // the socket (file or listening peer) belongs to another user
        listenFailed,        // the socket could not be opened for listening
        connectFailed,       // an instance runs but could not be reached in time
        messageTooLarge,     // the arguments do not fit in one message
        refused,             // the running instance refused the message, or closed without an answer
        invalidArguments,    // the arguments ask for nothing the program does
    };

    SingleInstanceError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

}  // namespace nuvlo::platform
