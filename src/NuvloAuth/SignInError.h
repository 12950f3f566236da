#pragma once

#include <cstddef>
#include <exception>
#include <functional>

namespace nuvlo::auth {

// Why a browser sign-in gave no token. Compared and hashed by its case alone.
class SignInError : public std::exception {
public:
    enum class Case {
        invalidURL,       // the authorization address is not a URL (or the scheme cannot call back)
        invalidResponse,  // the callback URL carries no usable token
        missSelf,         // the helper no longer exists when the callback arrives
    };

    explicit SignInError(Case which) noexcept : case_(which) {}
    static SignInError invalidURL() noexcept { return SignInError(Case::invalidURL); }
    static SignInError invalidResponse() noexcept { return SignInError(Case::invalidResponse); }
    static SignInError missSelf() noexcept { return SignInError(Case::missSelf); }

    Case which() const noexcept { return case_; }
    // The case's name, "SignInError.invalidURL"; the error has no text meant for people.
    const char* what() const noexcept override;

    friend bool operator==(const SignInError& a, const SignInError& b) noexcept { return a.case_ == b.case_; }

private:
    Case case_;
};

}  // namespace nuvlo::auth

template <>
struct std::hash<nuvlo::auth::SignInError> {
    std::size_t operator()(const nuvlo::auth::SignInError& error) const noexcept {
        return std::hash<int>()(static_cast<int>(error.which()));
    }
};
