#pragma once

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

namespace orvane::essentials {

// The slot behind a type's shared() accessor: holds the instance the composition root installed,
// so code that reaches for the shared instance uses the same object the root passes to
// everything else. Reading it before anything is installed is a programming error
// (std::logic_error), never a silently made default.
template <class T>
class SharedInstance {
public:
    explicit SharedInstance(std::string missingText) : missingText_(std::move(missingText)) {}

    T& get() const {
        std::lock_guard lock(mutex_);
        if (!instance_) throw std::logic_error(missingText_);
        return *instance_;
    }

    // Replaces the installed instance; null uninstalls it.
    void install(std::shared_ptr<T> instance) {
        std::lock_guard lock(mutex_);
        instance_ = std::move(instance);
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<T> instance_;
    std::string missingText_;
};

}  // namespace orvane::essentials
