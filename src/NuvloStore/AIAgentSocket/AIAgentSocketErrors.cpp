#include "NuvloStore/AIAgentSocket/AIAgentSocketErrors.h"

#include <typeinfo>

#include "NuvloCore/Coding/DecodingError.h"

namespace nuvlo::store {

const char* AIAgentSocketError::what() const noexcept {
    switch (code_) {
        case Code::socketNil: return "Socket is nil";
        case Code::socketReplaced: return "Socket was replaced by a new connection";
    }
    return "Socket is nil";
}

const char* SocketError::what() const noexcept {
    switch (code_) {
        case Code::responseTypeError: return "Socket response is not an array or has no items.";
    }
    return "Socket response is not an array or has no items.";
}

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
    return std::string(typeid(error).name()) + "\n  - description: " + error.what() + "\n";
}

}  // namespace nuvlo::store