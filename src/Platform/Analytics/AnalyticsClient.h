#pragma once

// A small client of an analytics collector: events wait in a bounded queue (the oldest go when it
// is full), leave in batches when enough have gathered or a flush interval has passed, and a
// batch that could not be delivered is retried with a doubling back-off. At start it reads the
// remote settings resource, which may switch it off or name another upload host. Everything
// runs on the thread that made it (the main thread); the network work is asynchronous.
//
// Tracking never fails towards the caller; what goes wrong is handed to the error handler.

#include <boost/json/object.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "NuvloRuntime/Clock.h"
#include "Platform/Analytics/AnalyticsConfiguration.h"
#include "Platform/Analytics/AnalyticsError.h"

namespace nuvlo::platform {

class AnalyticsTransport;
struct AnalyticsResponse;

// Events the client reports about the program itself.
enum class ApplicationLifecycleEvent { installed, updated, opened, foregrounded, backgrounded, terminated };
std::string_view lifecycleEventName(ApplicationLifecycleEvent event) noexcept;

class AnalyticsClient {
public:
    using ErrorHandler = std::function<void(const AnalyticsError&)>;

    // `configuration` must be usable (problem() empty): without a key and hosts there is no
    // client at all. `anonymousID` names this installation in every event.
    AnalyticsClient(AnalyticsConfiguration configuration, runtime::Clock& clock,
                    std::unique_ptr<AnalyticsTransport> transport, std::string anonymousID);
    ~AnalyticsClient();
    AnalyticsClient(const AnalyticsClient&) = delete;
    AnalyticsClient& operator=(const AnalyticsClient&) = delete;

    // Errors are logged; the handler, when set, also receives them.
    void setErrorHandler(ErrorHandler handler);

    // Reads the remote settings (once) and starts the flush timer.
    void start();

    void track(std::string_view event, boost::json::object properties);
    void trackLifecycle(ApplicationLifecycleEvent event, boost::json::object properties = {});
    // Later events carry `userID`; the identify message carries `traits`.
    void identify(std::string userID, boost::json::object traits = {});
    // Later events carry no user ID.
    void reset();

    // Sends the waiting events now (one batch at a time) unless a retry is waiting.
    void flush();

    // The user's choice. Off empties the queue, forgets a batch in flight and queues nothing.
    void setEnabled(bool enabled);
    bool isEnabled() const noexcept { return userEnabled_ && remoteEnabled_; }

    std::size_t queuedCount() const noexcept { return queue_.size(); }
    std::size_t inFlightCount() const noexcept { return inFlight_.size(); }
    std::size_t droppedCount() const noexcept { return dropped_; }
    const std::string& uploadHost() const noexcept { return uploadHost_; }
    bool retryPending() const noexcept { return retryPending_; }
    const std::optional<std::string>& userID() const noexcept { return userID_; }

private:
    void enqueue(boost::json::object message);
    boost::json::object envelope(std::string_view type) const;
    void trimQueue();
    void onUploadFinished(const AnalyticsResponse& response);
    void onSettings(const AnalyticsResponse& response);
    void report(const AnalyticsError& error);
    void stopTimers();
    std::string authorization() const;

    AnalyticsConfiguration configuration_;
    runtime::Clock& clock_;
    std::string anonymousID_;
    std::optional<std::string> userID_;
    std::string uploadHost_;
    ErrorHandler errorHandler_;
    bool userEnabled_ = true;
    bool remoteEnabled_ = true;
    bool started_ = false;
    std::deque<boost::json::object> queue_;
    std::vector<boost::json::object> inFlight_;
    std::size_t dropped_ = 0;
    bool queueFullReported_ = false;
    unsigned failedAttempts_ = 0;
    bool retryPending_ = false;
    // Answers to requests made before the last switch-off are ignored.
    std::uint64_t generation_ = 0;
    runtime::TimerHandle flushTimer_;
    runtime::TimerHandle retryTimer_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
    // Last, so it goes first: no answer arrives while the rest is being taken down.
    std::unique_ptr<AnalyticsTransport> transport_;
};

}  // namespace nuvlo::platform
