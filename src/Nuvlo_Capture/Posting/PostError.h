#pragma once

// Why a capture ended without its post. what() is the text the failure notification shows.

#include <exception>
#include <stdexcept>
#include <string>

namespace nuvlo::capture {

class PostError : public std::runtime_error {
public:
    enum class Kind {
        unexpected,           // another component's error, kept in wrapped()
        nuvloStoreNil,        // the queue has no workspace store
        unauthorize,          // no signed-in user
        noPostItem,           // the item left the queue before its checks were done
        getImageDataFailed,   // not every image could be encoded as PNG
        recognizeTextFailed,  // the item holds no recognised text at all
        invalidReturnLink,    // the agent's reply is not one link
        conversationTimedOut, // the AI conversation did not load within the time limit
        nothingToRetry,       // Retry of an item whose pixels are no longer kept (it was posted)
        queueFull,            // the queue on disk holds as many captures or bytes as it may
        earlier,              // a failure kept on disk from an earlier attempt, with its text
    };

    // Another component's failure: described by its own text when it is a typed error of the
    // project, "Unexpected error: <text>" otherwise.
    static PostError unexpected(std::exception_ptr error);
    static PostError nuvloStoreNil() { return PostError(Kind::nuvloStoreNil); }
    static PostError unauthorize() { return PostError(Kind::unauthorize); }
    static PostError noPostItem() { return PostError(Kind::noPostItem); }
    static PostError getImageDataFailed() { return PostError(Kind::getImageDataFailed); }
    static PostError recognizeTextFailed() { return PostError(Kind::recognizeTextFailed); }
    static PostError invalidReturnLink() { return PostError(Kind::invalidReturnLink); }
    static PostError conversationTimedOut() { return PostError(Kind::conversationTimedOut); }
    static PostError nothingToRetry() { return PostError(Kind::nothingToRetry); }
    static PostError queueFull() { return PostError(Kind::queueFull); }
    static PostError earlier(std::string description) { return PostError(Kind::earlier, std::move(description), {}); }

    Kind kind() const noexcept { return kind_; }
    const std::exception_ptr& wrapped() const noexcept { return wrapped_; }
    std::string description() const { return what(); }

    // The description of any error: its own text for a PostError and any std::exception.
    static std::string describe(const std::exception_ptr& error);
    // Whether `error` is one of the project's typed errors with a description of its own.
    static bool isDescribedFailure(const std::exception_ptr& error);

    bool operator==(const PostError& other) const { return kind_ == other.kind_ && description() == other.description(); }

private:
    explicit PostError(Kind kind);
    PostError(Kind kind, std::string text, std::exception_ptr wrapped);

    Kind kind_;
    std::exception_ptr wrapped_;
};

}  // namespace nuvlo::capture
