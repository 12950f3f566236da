#pragma once

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "NuvloCore/Coding/JSONCoding.h"
#include "OrvaneEssentials/DomainError.h"

namespace spdlog {
class logger;
}

namespace orvane::web {

// The secret store could not do what was asked: no Secret Service on the session bus, a locked
// collection, a refused D-Bus call. `status` is the helper's status number (KeychainHelper::Status).
class KeychainError : public orvane::essentials::DomainError {
public:
    KeychainError(int status, const std::string& text)
        : DomainError("OVWebRepositoryProvider.KeychainError", status, text) {}
    int status() const noexcept { return static_cast<int>(code()); }
};

// Small secrets of the application as items of the desktop's Secret Service (libsecret), each
// found by its service and account. The calls run one after another, in the order they are
// issued, on a worker thread of their own, and are awaited; there is no fallback to a file.
// Each call is bounded by the call time-out (KeychainError notAvailable past it), and a call
// whose caller stops awaiting it is cancelled.
class KeychainHelper {
public:
    // The status numbers in the helper's log texts.
    enum Status : int {
        success = 0,
        duplicateItem = -25299,
        itemNotFound = -25300,
        notAvailable = -25291,
        failure = -25293,
    };

    KeychainHelper();

    // The helper the application installed; std::logic_error when none has been installed.
    static KeychainHelper& shared();
    static void setShared(std::shared_ptr<KeychainHelper> helper);

    static constexpr std::chrono::milliseconds kDefaultCallTimeout{10'000};
    // How long one call may run before it is stopped; applies to calls issued afterwards.
    void setCallTimeout(std::chrono::milliseconds timeout) { callTimeout_ = timeout; }

    // Stores the bytes under (service, account), replacing an item that is already there.
    // Throws KeychainError when the store cannot be written.
    QCoro::Task<void> save(std::string data, std::string service, std::string account);

    // Stores the value's JSON text; a value that does not encode stores nothing.
    template <class T>
    QCoro::Task<void> saveValue(T value, std::string service, std::string account);

    // The stored bytes, or none when there is no item. Throws KeychainError.
    QCoro::Task<std::optional<std::string>> read(std::string service, std::string account);

    // The stored value, or none when there is no item or its text does not decode as T.
    template <class T>
    QCoro::Task<std::optional<T>> read(std::string service, std::string account);

    // Deletes the item; nothing happens when there is none. Throws KeychainError.
    QCoro::Task<void> deleteItem(std::string service, std::string account);

private:
    void logUndecodable(const std::string& service) const;

    std::shared_ptr<spdlog::logger> logger_;
    std::chrono::milliseconds callTimeout_ = kDefaultCallTimeout;
};

template <class T>
QCoro::Task<void> KeychainHelper::saveValue(T value, std::string service, std::string account) {
    std::string text;
    try {
        text = nuvlo::core::coding::encodeJSON(value);
    } catch (const nuvlo::core::coding::EncodingError&) {
        co_return;
    }
    co_await save(std::move(text), std::move(service), std::move(account));
}

template <class T>
QCoro::Task<std::optional<T>> KeychainHelper::read(std::string service, std::string account) {
    // No item is the normal state of a user who never signed in: nothing to report.
    const std::optional<std::string> data = co_await read(service, account);
    if (!data) co_return std::nullopt;
    try {
        co_return nuvlo::core::coding::decodeJSON<T>(*data);
    } catch (const nuvlo::core::coding::DecodingError&) {
        logUndecodable(service);
        co_return std::nullopt;
    }
}

}  // namespace orvane::web
