#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace orvane::essentials {

// An error identified by a domain and a code, as the platform's error objects are ("the user
// cancelled" is domain "NSCocoaErrorDomain", code 3072 there). Its description is its text.
class DomainError : public std::runtime_error {
public:
    DomainError(std::string domain, std::int64_t code, const std::string& description)
        : std::runtime_error(description), domain_(std::move(domain)), code_(code) {}

    static constexpr const char* kCocoaErrorDomain = "NSCocoaErrorDomain";
    static constexpr std::int64_t kUserCancelledCode = 3072;

    // The error of a load the user cancelled: NSCocoaErrorDomain, 3072, "Canceled by user".
    static DomainError userCancelled() { return {kCocoaErrorDomain, kUserCancelledCode, "Canceled by user"}; }

    const std::string& domain() const noexcept { return domain_; }
    std::int64_t code() const noexcept { return code_; }
    std::string description() const { return what(); }

private:
    std::string domain_;
    std::int64_t code_;
};

}  // namespace orvane::essentials