#include "Nuvlo_Capture/Posting/PostError.h"

#include "OrvaneEssentials/DomainError.h"

namespace nuvlo::capture {

namespace {

const char* textOf(PostError::Kind kind) {
    switch (kind) {
    case PostError::Kind::unexpected: return "Unexpected error: ";
    case PostError::Kind::nuvloStoreNil: return "Internal error.";
    case PostError::Kind::unauthorize: return "Unauthorized.";
    case PostError::Kind::noPostItem: return "Get current capture item failed.";
    case PostError::Kind::getImageDataFailed: return "Get captured image failed.";
    case PostError::Kind::recognizeTextFailed: return "Recognize text failed.";
    case PostError::Kind::invalidReturnLink: return "The link returned by server is invalid.";
    case PostError::Kind::conversationTimedOut: return "The AI conversation did not load in time.";
    case PostError::Kind::nothingToRetry: return "This capture can't be sent again: its image is no longer kept.";
    case PostError::Kind::queueFull:
        return "The capture queue is full: this capture was not kept. Send or remove the waiting captures first.";
    case PostError::Kind::earlier: return "";
    }
    return "";
}

}  // namespace

PostError::PostError(Kind kind) : std::runtime_error(textOf(kind)), kind_(kind) {}

PostError::PostError(Kind kind, std::string text, std::exception_ptr wrapped)
    : std::runtime_error(std::move(text)), kind_(kind), wrapped_(std::move(wrapped)) {}

PostError PostError::unexpected(std::exception_ptr error) {
    // A typed failure (a refused connection, a storage that said no) already says what went
    // wrong in a sentence of its own; only what nobody described is called unexpected.
    std::string text = isDescribedFailure(error) ? describe(error) : textOf(Kind::unexpected) + describe(error);
    return PostError(Kind::unexpected, std::move(text), std::move(error));
}

bool PostError::isDescribedFailure(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const orvane::essentials::DomainError& typed) {
        return typed.what()[0] != '\0';
    } catch (...) {
        return false;
    }
}

std::string PostError::describe(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace nuvlo::capture
