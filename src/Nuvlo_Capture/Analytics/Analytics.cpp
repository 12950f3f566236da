/*
 * Turns events into calls on the analytics client, which may be null; then events go nowhere,
 * while the opaque user ID is still kept for payloads built elsewhere. The typed track() overloads
 * and the by-name record() meet in trackEncoded(), which checks the payload against the event
 * table before the client sees it. identify() and forgetUser() change the ID that minimumPayload()
 * puts into later events, so their order relative to tracking matters.
 */
#include "Nuvlo_Capture/Analytics/Analytics.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include "Nuvlo_Capture/Analytics/AnalyticsSetting.h"
#include "NuvloCore/Coding/Coder.h"
#include "NuvloRuntime/Logging.h"
#include "OrvaneEssentials/SharedInstance.h"
#include "Platform/Analytics/AnalyticsClient.h"

namespace nuvlo::capture {

namespace {

// A function-local static is built on first use, so installing does not depend on the order in
// which globals are initialised.
orvane::essentials::SharedInstance<Analytics>& sharedSlot() {
    static orvane::essentials::SharedInstance<Analytics> slot("Analytics.shared is used before the application installed it");
    return slot;
}

}  // namespace

Analytics::Analytics(std::unique_ptr<platform::AnalyticsClient> client, std::string installationKey)
    : client_(std::move(client)), installationKey_(std::move(installationKey)) {}

// Defined here because the header only forward-declares AnalyticsClient and QObject, and
// unique_ptr needs the complete types to delete them.
Analytics::~Analytics() = default;

Analytics& Analytics::shared() { return sharedSlot().get(); }

void Analytics::installShared(std::shared_ptr<Analytics> analytics) { sharedSlot().install(std::move(analytics)); }

std::string Analytics::opaqueUserID(std::string_view installationKey, std::string_view userID) {
    // HMAC-SHA256 with the installation key: the same user gets the same ID on this installation
    // and a different one under another key. The 32 digits kept are the first 128 of the 256 bits.
    const QByteArray mac = QMessageAuthenticationCode::hash(
        QByteArray(userID.data(), static_cast<qsizetype>(userID.size())),
        QByteArray(installationKey.data(), static_cast<qsizetype>(installationKey.size())), QCryptographicHash::Sha256);
    return mac.toHex().left(32).toStdString();
}

void Analytics::trackEncoded(AnalyticsEvent event, AnalyticsPayloadKind kind, const boost::json::value& payload) {
    const auto& row = analyticsEventRow(event);
    // Checked before the client, so a mismatch is logged even with analytics off. For example,
    // didTapCapture with a MinimumAnalyticsPayload stops here, since its row asks for
    // captureSource.
    if (row.payload != kind) {
        runtime::logger("Analytics")->error("{} was given a payload of another event; it is not sent", row.name);
        return;
    }
    if (!client_) return;
    if (!payload.is_object()) {
        // Event properties are an object; a payload coded otherwise is dropped.
        runtime::logger("Analytics")->error("The payload of {} is not an object; it is not sent", row.name);
        return;
    }
    client_->track(row.name, payload.get_object());
}

void Analytics::record(std::string_view event, const MinimumAnalyticsPayload& payload) {
    const auto known = analyticsEventNamed(event);
    if (!known) {
        runtime::logger("Analytics")->error("Unknown analytics event '{}' is not sent", event);
        return;
    }
    // A known name is not enough: "START_CAPTURE" is found in the table but then fails
    // trackEncoded()'s kind check, because this payload is the minimum one.
    track(*known, payload);
}

void Analytics::identify(const core::UserInfo::UserData& user) {
    username_ = opaqueUserID(installationKey_, user.id);
    if (client_) client_->identify(*username_);
}

void Analytics::forgetUser() {
    // Must come before the two resets, as minimumPayload() reads username_ and would otherwise say
    // "unknown".
    track(AnalyticsEvent::didLogout, minimumPayload());
    username_.reset();
    if (client_) client_->reset();
}

void Analytics::setEnabled(bool enabled) {
    if (client_) client_->setEnabled(enabled);
}

void Analytics::followSetting(AnalyticsSetting& setting) {
    setEnabled(setting.enabled.get());
    settingSubscription_ = setting.enabled.subscribe([this](bool on) { setEnabled(on); });
}

void Analytics::observeApplicationState() {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // The handlers below use client_ without a null check, relying on this return.
    if (application == nullptr || !client_) return;
    // Both connections are bound to this object, so replacing it in a second call drops the
    // earlier ones instead of reporting twice. It is also destroyed before client_, being declared
    // after it.
    applicationContext_ = std::make_unique<QObject>();
    auto active = std::make_shared<bool>(QGuiApplication::applicationState() == Qt::ApplicationActive);
    QObject::connect(application, &QGuiApplication::applicationStateChanged, applicationContext_.get(),
                     [this, active](Qt::ApplicationState state) {
                         const bool nowActive = state == Qt::ApplicationActive;
                         // States other than active count as one, so going from active to inactive
                         // to hidden reports a single move to the background.
                         if (nowActive == *active) return;
                         *active = nowActive;
                         client_->trackLifecycle(nowActive ? platform::ApplicationLifecycleEvent::foregrounded
                                                           : platform::ApplicationLifecycleEvent::backgrounded);
                     });
    QObject::connect(application, &QCoreApplication::aboutToQuit, applicationContext_.get(), [this] {
        client_->trackLifecycle(platform::ApplicationLifecycleEvent::terminated);
        // Flushed after the terminated event so that this last event is included.
        client_->flush();
    });
}

}  // namespace nuvlo::capture
