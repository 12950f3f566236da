/*
 * Gives the socket's errors their domain, number and text, and turns any exception into log text.
 * Both text functions look for a DecodingError first, because its kind and coding path say where
 * in the JSON the problem lies, and fall back on what() for everything else.
 */
#include "NuvloStore/AIAgentSocket/AIAgentSocketErrors.h"

#include <typeinfo>

#include "NuvloCore/Coding/DecodingError.h"

namespace nuvlo::store {

namespace {

const char* text(AIAgentSocketError::Code code) {
    switch (code) {
        case AIAgentSocketError::Code::socketNil: return "Socket is nil";
        case AIAgentSocketError::Code::socketReplaced: return "Socket was replaced by a new connection";
        case AIAgentSocketError::Code::messageNotAcknowledged: return "The AI agent did not answer in time";
    }
    // Reached only by a value outside the enumerators, which a cast can produce; without it the
    // function would end without returning.
    return "Socket is nil";
}

}  // namespace

// The number stored is the enumerator's position, so messageNotAcknowledged is kept as 2 and
// code() casts it back. Reordering the enumerators changes the numbers.
AIAgentSocketError::AIAgentSocketError(Code code)
    : DomainError("NuvloStore.AIAgentSocketError", static_cast<std::int64_t>(code), text(code)) {}

SocketError::SocketError(Code code)
    : DomainError("NuvloStore.SocketError", static_cast<std::int64_t>(code),
                  "Socket response is not an array or has no items.") {}

std::string describeError(const std::exception& error) {
    if (const auto* decoding = dynamic_cast<const core::coding::DecodingError*>(&error)) {
        return std::string(core::coding::toString(decoding->kind())) + " at \"" + core::coding::describe(decoding->codingPath()) +
               "\": " + decoding->debugDescription();
    }
    return error.what();
}

std::string dumpError(const std::exception& error) {
    if (const auto* decoding = dynamic_cast<const core::coding::DecodingError*>(&error)) {
        return "DecodingError." + std::string(core::coding::toString(decoding->kind())) + "\n  - codingPath: " +
               core::coding::describe(decoding->codingPath()) + "\n  - debugDescription: " + decoding->debugDescription() +
               "\n";
    }
    // typeid on a reference to a polymorphic type names the object's actual class, not
    // std::exception; the spelling of that name depends on the compiler.
    return std::string(typeid(error).name()) + "\n  - description: " + error.what() + "\n";
}

}  // namespace nuvlo::store
