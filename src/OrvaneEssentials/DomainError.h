#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace orvane::essentials {

// The base of the project's errors: a description (what()), the domain and code that identify
// the error as the platform's error objects do ("the user cancelled" is domain
// "NSCocoaErrorDomain", code 3072 there), and whether repeating the failed operation may
// succeed. The project's own error types use "<Module>.<Type>" as their domain and the number of
// their case (or the status they carry) as their code, so a log line says what failed without
// knowing every type.
class DomainError : public std::runtime_error {
public:
    DomainError(std::string domain, std::int64_t code, const std::string& description, bool retryable = false)
        : std::runtime_error(description), domain_(std::move(domain)), code_(code), retryable_(retryable) {}

    static constexpr const char* kCocoaErrorDomain = "NSCocoaErrorDomain";
    static constexpr std::int64_t kUserCancelledCode = 3072;

    // The error of a load the user cancelled: NSCocoaErrorDomain, 3072, "Canceled by user".
    static DomainError userCancelled() { return {kCocoaErrorDomain, kUserCancelledCode, "Canceled by user"}; }

    const std::string& domain() const noexcept { return domain_; }
    std::int64_t code() const noexcept { return code_; }
    std::string description() const { return what(); }
    // A time-out, a lost connection, throttling or a passing server fault: the same request may
    // succeed later. Informative; callers decide themselves whether to repeat.
    bool retryable() const noexcept { return retryable_; }

private:
    std::string domain_;
    std::int64_t code_;
    bool retryable_;
};

}  // namespace orvane::essentials
