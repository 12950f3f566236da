// GLib's headers use "signals" as a name, which Qt defines as a keyword: they come first.
#include <libsecret/secret.h>

#include "OVWebRepositoryProvider/KeychainHelper.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <QCoroFuture>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <filesystem>
#include <functional>

#include "NuvloDeployment.h"
#include "NuvloRuntime/Logging.h"
#include "OrvaneEssentials/SharedInstance.h"

namespace orvane::web {

namespace {

// What one secret-store call came back with.
struct Outcome {
    int status = KeychainHelper::success;
    std::optional<std::string> data;
    std::string message;
};

const SecretSchema* itemSchema() {
    static const std::string name = std::string(nuvlo::deployment::applicationID) + ".Secret";
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = name.c_str();
        made.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        made.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &schema;
}

// GLib would otherwise start a bus of its own (autolaunch) when the session has none; without a
// session bus there is no Secret Service to talk to.
bool sessionBusConfigured() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0') {
        return true;
    }
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    return runtimeDir != nullptr && std::filesystem::exists(std::filesystem::path(runtimeDir) / "bus", ignored);
}

Outcome failed(GError* error) {
    Outcome outcome;
    const bool unreachable = error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR;
    outcome.status = unreachable ? KeychainHelper::notAvailable : KeychainHelper::failure;
    outcome.message = error->message != nullptr ? error->message : "secret service error";
    g_error_free(error);
    return outcome;
}

Outcome unavailable() {
    return Outcome{KeychainHelper::notAvailable, std::nullopt, "No session bus, so no Secret Service."};
}

Outcome lookup(const std::string& service, const std::string& account, GCancellable* cancellable) {
    if (!sessionBusConfigured()) return unavailable();
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(itemSchema(), cancellable, &error, "service", service.c_str(),
                                                            "account", account.c_str(), nullptr);
    if (error != nullptr) return failed(error);
    if (value == nullptr) return Outcome{KeychainHelper::itemNotFound, std::nullopt, {}};
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    Outcome outcome{KeychainHelper::success, std::string(bytes, length), {}};
    secret_value_unref(value);
    return outcome;
}

Outcome store(const std::string& data, const std::string& service, const std::string& account,
              GCancellable* cancellable) {
    Outcome existing = lookup(service, account, cancellable);
    if (existing.status != KeychainHelper::success && existing.status != KeychainHelper::itemNotFound) return existing;
    SecretValue* value = secret_value_new(data.data(), static_cast<gssize>(data.size()), "application/octet-stream");
    const std::string label = service + " (" + account + ")";
    GError* error = nullptr;
    secret_password_store_binary_sync(itemSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value, cancellable, &error,
                                      "service", service.c_str(), "account", account.c_str(), nullptr);
    secret_value_unref(value);
    if (error != nullptr) return failed(error);
    // Writing over an item reports the duplicate, as adding one that exists does.
    return Outcome{existing.status == KeychainHelper::success ? KeychainHelper::duplicateItem : KeychainHelper::success,
                   std::nullopt, {}};
}

Outcome clear(const std::string& service, const std::string& account, GCancellable* cancellable) {
    if (!sessionBusConfigured()) return unavailable();
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(itemSchema(), cancellable, &error, "service", service.c_str(),
                                                        "account", account.c_str(), nullptr);
    if (error != nullptr) return failed(error);
    return Outcome{removed ? KeychainHelper::success : KeychainHelper::itemNotFound, std::nullopt, {}};
}

// One worker thread for every secret-store call: calls run in the order they were issued, so a
// sign-out's delete and the next sign-in's save cannot overtake each other, and the blocking
// D-Bus round trips stay off the main thread.
QThreadPool& secretStoreQueue() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

// One call's bookkeeping, shared by the awaiting coroutine, the worker and the watchdog.
struct SecretCall {
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    bool abandoned = false;  // the caller stopped waiting: skip the call or stop it
};

// Runs `job` on the queue. The call is stopped (its D-Bus round trips cancelled) once it has run
// for `timeout`, so a Secret Service that never answers holds up neither this caller nor the
// calls queued behind it for longer than that. A caller that stops awaiting (its task is
// destroyed) cancels the call too, or keeps it from starting.
QCoro::Task<Outcome> onSecretStoreQueue(std::function<Outcome(GCancellable*)> job, std::chrono::milliseconds timeout) {
    auto call = std::make_shared<SecretCall>();
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    secretStoreQueue().start([promise, call, timeout, job = std::move(job)] {
        Outcome outcome;
        {
            std::lock_guard lock(call->mutex);
            if (call->abandoned) outcome = Outcome{KeychainHelper::failure, std::nullopt, "The call was cancelled."};
        }
        if (outcome.message.empty()) {
            GCancellable* cancellable = g_cancellable_new();
            std::thread watchdog([call, cancellable, timeout] {
                std::unique_lock lock(call->mutex);
                if (!call->changed.wait_for(lock, timeout, [&] { return call->finished || call->abandoned; }) ||
                    call->abandoned) {
                    g_cancellable_cancel(cancellable);
                }
            });
            outcome = job(cancellable);
            {
                std::lock_guard lock(call->mutex);
                call->finished = true;
            }
            call->changed.notify_all();
            watchdog.join();
            if (g_cancellable_is_cancelled(cancellable) && outcome.status != KeychainHelper::success &&
                outcome.status != KeychainHelper::itemNotFound && outcome.status != KeychainHelper::duplicateItem) {
                outcome = Outcome{KeychainHelper::notAvailable, std::nullopt,
                                  "The Secret Service did not answer within " + std::to_string(timeout.count()) + " ms."};
            }
            g_object_unref(cancellable);
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    });
    // Marks the call abandoned when this task ends before the call did (the caller gave up).
    struct AbandonGuard {
        std::shared_ptr<SecretCall> call;
        ~AbandonGuard() {
            {
                std::lock_guard lock(call->mutex);
                if (call->finished) return;
                call->abandoned = true;
            }
            call->changed.notify_all();
        }
    } guard{call};
    // Named before co_return: GCC 12 mishandles co_return of an expression holding a co_await.
    Outcome outcome = co_await future;
    co_return outcome;
}

orvane::essentials::SharedInstance<KeychainHelper>& sharedKeychain() {
    static orvane::essentials::SharedInstance<KeychainHelper> instance(
        "No keychain helper has been installed (KeychainHelper::setShared).");
    return instance;
}

}  // namespace

KeychainHelper& KeychainHelper::shared() { return sharedKeychain().get(); }

void KeychainHelper::setShared(std::shared_ptr<KeychainHelper> helper) { sharedKeychain().install(std::move(helper)); }

KeychainHelper::KeychainHelper() : logger_(nuvlo::runtime::logger("KeychainHelper")) {}

void KeychainHelper::logUndecodable(const std::string& service) const {
    logger_->error("The stored item of service({}) cannot be read back; it is ignored", service);
}

QCoro::Task<void> KeychainHelper::save(std::string data, std::string service, std::string account) {
    // Named, not a temporary inside the co_await: GCC 12 destroys such temporaries twice.
    std::function<Outcome(GCancellable*)> job = [data = std::move(data), service, account](GCancellable* cancellable) {
        return store(data, service, account, cancellable);
    };
    const Outcome outcome = co_await onSecretStoreQueue(std::move(job), callTimeout_);
    // An item that is already there is saved as well; only a real failure is an error.
    if (outcome.status != success && outcome.status != duplicateItem) {
        logger_->error("Cannot save the secret ({}): {}", outcome.status, outcome.message);
        throw KeychainError(outcome.status, "Cannot save the secret: " + outcome.message);
    }
}

QCoro::Task<std::optional<std::string>> KeychainHelper::read(std::string service, std::string account) {
    std::function<Outcome(GCancellable*)> job = [service, account](GCancellable* cancellable) {
        return lookup(service, account, cancellable);
    };
    Outcome outcome = co_await onSecretStoreQueue(std::move(job), callTimeout_);
    if (outcome.status == itemNotFound) co_return std::nullopt;
    if (outcome.status != success) {
        throw KeychainError(outcome.status, "Cannot read the secret: " + outcome.message);
    }
    std::optional<std::string> data = std::move(outcome.data);
    co_return data;
}

QCoro::Task<void> KeychainHelper::deleteItem(std::string service, std::string account) {
    std::function<Outcome(GCancellable*)> job = [service, account](GCancellable* cancellable) {
        return clear(service, account, cancellable);
    };
    const Outcome outcome = co_await onSecretStoreQueue(std::move(job), callTimeout_);
    logger_->info("Delete security item, service: {}, account: {}, status: {}", service, account, outcome.status);
    if (outcome.status != success && outcome.status != itemNotFound) {
        throw KeychainError(outcome.status, "Cannot delete the secret: " + outcome.message);
    }
}

}  // namespace orvane::web
