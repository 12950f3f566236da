#pragma once

#include <exception>
#include <string>

#include "OrvaneEssentials/DomainError.h"

namespace nuvlo::store {

// A request found no socket, or its socket was replaced by a newer connection while the
// request waited for its acknowledgement, or a new message was never acknowledged.
class AIAgentSocketError : public orvane::essentials::DomainError {
public:
    enum class Code { socketNil, socketReplaced, messageNotAcknowledged };

    explicit AIAgentSocketError(Code code);
    Code code() const noexcept { return static_cast<Code>(DomainError::code()); }
    bool operator==(const AIAgentSocketError& other) const noexcept { return code() == other.code(); }
};

// The acknowledgement of a new message held no unit.
class SocketError : public orvane::essentials::DomainError {
public:
    enum class Code { responseTypeError };

    explicit SocketError(Code code);
    Code code() const noexcept { return static_cast<Code>(DomainError::code()); }
    bool operator==(const SocketError& other) const noexcept { return code() == other.code(); }
};

// The acknowledgement of a request that expects an entry held none; each request has its own.
class InvalidResponseData : public orvane::essentials::DomainError {
protected:
    explicit InvalidResponseData(const char* name) : DomainError(std::string("NuvloStore.") + name, 0, name) {}
};

class SyncConversationInvalidResponseData final : public InvalidResponseData {
public:
    SyncConversationInvalidResponseData() : InvalidResponseData("SyncConversationInvalidResponseData") {}
};

class ListConversationMessagesInvalidResponseData final : public InvalidResponseData {
public:
    ListConversationMessagesInvalidResponseData() : InvalidResponseData("ListConversationMessagesInvalidResponseData") {}
};

// Starting a conversation gave no conversation ID (no socket, or no entry in the answer).
class ConversationIDInvalidError final : public orvane::essentials::DomainError {
public:
    ConversationIDInvalidError()
        : DomainError("NuvloStore.ConversationIDInvalidError", 0, "ConversationIDInvalidError") {}
};

// The text form of an error as the socket's log writes it; decoding errors with kind and path.
std::string describeError(const std::exception& error);
// A multi-line dump of the error's structure.
std::string dumpError(const std::exception& error);

}  // namespace nuvlo::store