/*
 * Gathers analytics events in memory and sends them as JSON batches. track() and identify() wrap
 * their data in an envelope for enqueue(), which bounds the queue and calls flush() once enough
 * wait. flush() moves a batch from queue_ to inFlight_; onUploadFinished() then clears it, drops
 * it, or puts it back and sets a retry timer. A filled inFlight_ or a set retryPending_ holds back
 * further batches, so one at most is under way. Switching off, by the user or through
 * onSettings(), empties both containers and raises generation_, which makes late upload answers
 * count for nothing.
 */
#include "Platform/Analytics/AnalyticsClient.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <QByteArray>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "NuvloCore/Identifier.h"
#include "NuvloRuntime/Logging.h"
#include "Platform/Analytics/AnalyticsTransport.h"

namespace nuvlo::platform {

namespace {

std::shared_ptr<spdlog::logger> log() { return runtime::logger("AnalyticsClient"); }

// "2026-12-14T15:34:50.123Z"
std::string isoTimestamp(runtime::Date date) {
    const double seconds = date.secondsSince1970();
    // floor, unlike truncation, keeps the remaining fraction non-negative for dates before 1970.
    const auto whole = static_cast<std::time_t>(std::floor(seconds));
    // Rounding can reach 1000: a fraction of 0.9996 gives 999.6, then 1000. The clamp holds it at
    // 999, so three digits suffice and nothing carries into the seconds.
    const int millis = std::clamp(static_cast<int>(std::lround((seconds - static_cast<double>(whole)) * 1000.0)), 0, 999);
    std::tm parts{};
    gmtime_r(&whole, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    char withMillis[40];
    std::snprintf(withMillis, sizeof withMillis, "%s.%03dZ", text, millis);
    return withMillis;
}

// Status 0 means that no answer came. It, a time-out (408), a rate limit (429) and server errors
// may pass with time; other failures are taken as final.
bool isRetryable(int status) { return status == 0 || status == 408 || status == 429 || status >= 500; }

}  // namespace

std::string_view lifecycleEventName(ApplicationLifecycleEvent event) noexcept {
    switch (event) {
    case ApplicationLifecycleEvent::installed: return "Application Installed";
    case ApplicationLifecycleEvent::updated: return "Application Updated";
    case ApplicationLifecycleEvent::opened: return "Application Opened";
    case ApplicationLifecycleEvent::foregrounded: return "Application Foregrounded";
    case ApplicationLifecycleEvent::backgrounded: return "Application Backgrounded";
    case ApplicationLifecycleEvent::terminated: return "Application Terminated";
    }
    return "Application Event";
}

// uploadHost_ is copied from configuration_, not from the parameter, which has been moved from by
// then. This relies on configuration_ being declared before uploadHost_.
AnalyticsClient::AnalyticsClient(AnalyticsConfiguration configuration, runtime::Clock& clock,
                                 std::unique_ptr<AnalyticsTransport> transport, std::string anonymousID)
    : configuration_(std::move(configuration)),
      clock_(clock),
      anonymousID_(std::move(anonymousID)),
      uploadHost_(configuration_.uploadHost),
      transport_(std::move(transport)) {}

AnalyticsClient::~AnalyticsClient() = default;

void AnalyticsClient::setErrorHandler(ErrorHandler handler) { errorHandler_ = std::move(handler); }

std::string AnalyticsClient::authorization() const {
    // HTTP Basic credentials are "user:password" in Base64; the write key is the user and the
    // password is empty, hence the bare colon.
    return "Basic " + QByteArray::fromStdString(configuration_.writeKey + ":").toBase64().toStdString();
}

void AnalyticsClient::report(const AnalyticsError& error) {
    runtime::logError(*log(), error, "Analytics");
    if (errorHandler_) errorHandler_(error);
}

void AnalyticsClient::start() {
    if (started_) return;
    started_ = true;
    // If analytics is off at this point, setEnabled() starts the timer later, since started_ is
    // already set.
    if (isEnabled()) flushTimer_ = clock_.scheduleRepeating(configuration_.flushInterval, [this] { flush(); });
    AnalyticsRequest request;
    request.method = AnalyticsRequest::Method::get;
    request.url = QUrl(QString::fromStdString("https://" + configuration_.settingsHost +
                                              std::string(AnalyticsConfiguration::kSettingsPath)));
    request.authorization = authorization();
    // The callback holds a weak reference to lifetime_ and so can tell that the client is gone
    // before it touches `this`. The generation is not compared here: settings are applied even if
    // the user has switched analytics off meanwhile.
    const std::weak_ptr<int> alive = lifetime_;
    transport_->send(std::move(request), [this, alive](AnalyticsResponse response) {
        if (!alive.expired()) onSettings(response);
    });
}

void AnalyticsClient::onSettings(const AnalyticsResponse& response) {
    if (response.status < 200 || response.status > 299) {
        report(AnalyticsError(AnalyticsError::Kind::settings,
                              "The remote settings could not be read (status " + std::to_string(response.status) +
                                  (response.errorText.empty() ? "" : ", " + response.errorText) + ")",
                              isRetryable(response.status)));
        return;
    }
    boost::system::error_code parseError;
    const auto value = boost::json::parse(std::string_view(response.body.constData(),
                                                           static_cast<std::size_t>(response.body.size())),
                                          parseError);
    if (parseError || !value.is_object()) {
        report(AnalyticsError(AnalyticsError::Kind::settings, "The remote settings are not a JSON object"));
        return;
    }
    const auto& settings = value.get_object();
    if (const auto* host = settings.if_contains("uploadHost")) {
        if (host->is_string() && isValidHost(std::string_view(host->get_string()))) {
            uploadHost_ = std::string(host->get_string());
        } else {
            report(AnalyticsError(AnalyticsError::Kind::settings,
                                  "The remote settings name an upload host that is not a host[:port]; the default stays"));
        }
    }
    if (const auto* enabled = settings.if_contains("enabled"); enabled != nullptr && enabled->is_bool()) {
        // The state is compared before and after because the user may already have switched
        // analytics off, in which case the queue has been emptied.
        const bool wasEnabled = isEnabled();
        remoteEnabled_ = enabled->get_bool();
        if (wasEnabled && !isEnabled()) {
            log()->info("The remote settings switch analytics off");
            ++generation_;
            queue_.clear();
            inFlight_.clear();
            stopTimers();
        }
    }
}

// Builds the fields common to both message types. The ID and timestamp are made when the event is
// queued, not when it is sent, so a retried event keeps the same ones.
boost::json::object AnalyticsClient::envelope(std::string_view type) const {
    boost::json::object message;
    message["type"] = type;
    message["messageId"] = core::makeUUIDString();
    message["anonymousId"] = anonymousID_;
    if (userID_) message["userId"] = *userID_;
    message["timestamp"] = isoTimestamp(clock_.currentDate());
    return message;
}

void AnalyticsClient::track(std::string_view event, boost::json::object properties) {
    if (!isEnabled()) return;
    auto message = envelope("track");
    message["event"] = event;
    message["properties"] = std::move(properties);
    enqueue(std::move(message));
}

void AnalyticsClient::trackLifecycle(ApplicationLifecycleEvent event, boost::json::object properties) {
    track(lifecycleEventName(event), std::move(properties));
}

void AnalyticsClient::identify(std::string userID, boost::json::object traits) {
    // Remembered even while analytics is off, so that events tracked after a later switch-on carry
    // the user.
    userID_ = std::move(userID);
    if (!isEnabled()) return;
    auto message = envelope("identify");
    message["traits"] = std::move(traits);
    enqueue(std::move(message));
}

void AnalyticsClient::reset() { userID_.reset(); }

void AnalyticsClient::trimQueue() {
    if (queue_.size() <= configuration_.maxQueueSize) return;
    // The oldest events are at the front: with a limit of 1000 and 1003 waiting, excess is 3 and
    // the first three go.
    const auto excess = queue_.size() - configuration_.maxQueueSize;
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(excess));
    dropped_ += excess;
    // Once per stretch of failures: a long time offline would otherwise report every event.
    if (queueFullReported_) return;
    // Set before reporting, so that an error handler which itself tracks an event does not bring
    // about another report from here.
    queueFullReported_ = true;
    report(AnalyticsError(AnalyticsError::Kind::queueFull,
                          "The analytics queue is full; " + std::to_string(excess) + " oldest event(s) dropped"));
}

void AnalyticsClient::enqueue(boost::json::object message) {
    queue_.push_back(std::move(message));
    trimQueue();
    if (queue_.size() >= configuration_.flushAt) flush();
}

void AnalyticsClient::flush() {
    // Timer ticks, a filled queue and retries all lead here, so a call that comes too early simply
    // returns and the events stay queued for a later one.
    if (!isEnabled() || !inFlight_.empty() || retryPending_ || queue_.empty()) return;
    const auto count = std::min(configuration_.maxBatchSize, queue_.size());
    boost::json::array batch;
    batch.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Copied into the request and then moved into inFlight_, so that the batch can be restored
        // if the upload fails.
        batch.push_back(queue_.front());
        inFlight_.push_back(std::move(queue_.front()));
        queue_.pop_front();
    }
    boost::json::object body;
    body["batch"] = std::move(batch);
    body["sentAt"] = isoTimestamp(clock_.currentDate());
    AnalyticsRequest request;
    request.method = AnalyticsRequest::Method::post;
    request.url = QUrl(QString::fromStdString("https://" + uploadHost_ + std::string(AnalyticsConfiguration::kBatchPath)));
    request.authorization = authorization();
    request.body = QByteArray::fromStdString(boost::json::serialize(body));
    const std::weak_ptr<int> alive = lifetime_;
    // Captured by value when sending: an answer to a batch sent at generation 3 is ignored once a
    // switch-off has made it 4, and cannot disturb a batch sent after switching on again.
    const auto generation = generation_;
    transport_->send(std::move(request), [this, alive, generation](AnalyticsResponse response) {
        if (alive.expired() || generation != generation_) return;
        onUploadFinished(response);
    });
}

void AnalyticsClient::onUploadFinished(const AnalyticsResponse& response) {
    if (response.status >= 200 && response.status <= 299) {
        inFlight_.clear();
        failedAttempts_ = 0;
        queueFullReported_ = false;
        // Events that gathered during the upload may already reach flushAt; sending on from here
        // works off a backlog without waiting for the timer.
        if (queue_.size() >= configuration_.flushAt) flush();
        return;
    }
    if (!isRetryable(response.status)) {
        const auto lost = inFlight_.size();
        inFlight_.clear();
        dropped_ += lost;
        failedAttempts_ = 0;
        report(AnalyticsError(AnalyticsError::Kind::rejected, "The analytics service refused a batch of " +
                                                                  std::to_string(lost) + " event(s) with status " +
                                                                  std::to_string(response.status)));
        return;
    }
    // Back to the front of the queue, in their order; the bound still holds.
    for (auto it = inFlight_.rbegin(); it != inFlight_.rend(); ++it) queue_.push_front(std::move(*it));
    inFlight_.clear();
    trimQueue();
    ++failedAttempts_;
    auto delay = configuration_.initialRetryDelay;
    // With the default delays the first failure waits 1 s, the third 4 s and the tenth 512 s; the
    // eleventh doubles to 1024 s and is cut to 600 s. Ending the loop at the maximum also keeps
    // the delay from overflowing after many failures.
    for (unsigned i = 1; i < failedAttempts_ && delay < configuration_.maxRetryDelay; ++i) delay *= 2;
    delay = std::min(delay, configuration_.maxRetryDelay);
    retryPending_ = true;
    retryTimer_ = clock_.schedule(delay, [this] {
        // Must be cleared first, as flush() returns at once while it is set.
        retryPending_ = false;
        flush();
    });
    report(AnalyticsError(AnalyticsError::Kind::upload,
                          "A batch could not be delivered (status " + std::to_string(response.status) +
                              (response.errorText.empty() ? "" : ", " + response.errorText) + "); retrying in " +
                              std::to_string(delay.count()) + " ms",
                          true));
}

void AnalyticsClient::stopTimers() {
    flushTimer_.cancel();
    retryTimer_.cancel();
    // The cancelled timer no longer clears this flag, and flush() would stay blocked after
    // switching on again.
    retryPending_ = false;
    failedAttempts_ = 0;
}

void AnalyticsClient::setEnabled(bool enabled) {
    if (enabled == userEnabled_) return;
    // isEnabled() needs both switches, so the user's choice alone does not undo a remote
    // switch-off, and no timer starts in that case.
    const bool wasEnabled = isEnabled();
    userEnabled_ = enabled;
    if (wasEnabled && !isEnabled()) {
        ++generation_;
        queue_.clear();
        inFlight_.clear();
        stopTimers();
    } else if (!wasEnabled && isEnabled() && started_) {
        flushTimer_ = clock_.scheduleRepeating(configuration_.flushInterval, [this] { flush(); });
    }
}

}  // namespace nuvlo::platform
