#pragma once

#include <exception>
#include <string>

namespace nuvlo::store {

// A request found no socket, or its socket was replaced by a newer connection while the
// request waited for its acknowledgement.
class AIAgentSocketError : public std::exception {
public:
    enum class Code { socketNil, socketReplaced };

    explicit AIAgentSocketError(Code code) noexcept : code_(code) {}
    Code code() const noexcept { return code_; }
    const char* what() const noexcept override;
    bool operator==(const AIAgentSocketError& other) const noexcept { return code_ == other.code_; }

private:
    Code code_;
};

// The acknowledgement of a new message held no unit.
class SocketError : public std::exception {
public:
    enum class Code { responseTypeError };

    explicit SocketError(Code code) noexcept : code_(code) {}
    Code code() const noexcept { return code_; }
    const char* what() const noexcept override;
    bool operator==(const SocketError& other) const noexcept { return code_ == other.code_; }

private:
    Code code_;
};

// The acknowledgement of a request that expects an entry held none; each request has its own.
class InvalidResponseData : public std::exception {};

class SyncConversationInvalidResponseData final : public InvalidResponseData {
public:
    const char* what() const noexcept override { return "SyncConversationInvalidResponseData"; }
};

class ListConversationMessagesInvalidResponseData final : public InvalidResponseData {
public:
    const char* what() const noexcept override { return "ListConversationMessagesInvalidResponseData"; }
};

// Starting a conversation gave no conversation ID (no socket, or no entry in the answer).
class ConversationIDInvalidError final : public std::exception {
public:
    const char* what() const noexcept override { return "ConversationIDInvalidError"; }
};

// The text form of an error as the socket's log writes it; decoding errors with kind and path.
std::string describeError(const std::exception& error);
// A multi-line dump of the error's structure.
std::string dumpError(const std::exception& error);

}  // namespace nuvlo::store