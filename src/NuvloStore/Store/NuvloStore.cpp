#include "NuvloStore/Store/NuvloStore.h"

#include <QObject>
#include <QTimer>

#include <mutex>
#include <set>

#include <spdlog/spdlog.h>

#include "NuvloRuntime/Logging.h"
#include "NuvloStore/AIAgentSocket/NuvloAIAgentSocketClient.h"
#include "NuvloStore/Services.h"
#include "NuvloStore/Store/ServiceSignOut.h"
#include "NuvloStore/StoreDeployment.h"
#include "NuvloStore/WebAPI/NuvloAuthMiddleware.h"
#include "NuvloStore/WorkspaceSocket/NuvloWebSocket.h"
#include "Platform/Runtime/SystemClock.h"
#include "Platform/Runtime/UserDefaults.h"

namespace nuvlo::store {

struct NuvloStore::UnauthorizedRelay {
    std::mutex mutex;
    NuvloStore* store = nullptr;  // set while the store lives; read on the main thread
};

namespace {

// The stores whose last sign-out was the service's (main thread only); a store leaves on its next
// sign-in and when it is destroyed.
std::set<const NuvloStore*>& storesSignedOutByService() {
    static std::set<const NuvloStore*> stores;
    return stores;
}

constexpr std::string_view kCurrentWorkspaceIDKey = "currentWorkspaceID";
constexpr std::string_view kLastWorkspacesGroupIDKey = "lastWorkspacesGroupID";
constexpr std::string_view kLastGroupsViewIDKey = "lastGroupsViewID";

platform::UserDefaults& chosenUserDefaults(const NuvloStore::Settings& settings, const Services& services) {
    if (settings.userDefaults) return *settings.userDefaults;
    if (services.userDefaults) return *services.userDefaults;
    return platform::UserDefaults::standard();
}

}  // namespace

NuvloStore::NuvloStore(NuvloWebRepository webRepositoryClient, const Services& services, Settings settings)
    : webRepositoryClient_(std::move(webRepositoryClient)),
      authMiddleware_(services.authMiddleware),
      settings_(std::move(settings)),
      userDefaults_(chosenUserDefaults(settings_, services)),
      clock_(settings_.clock ? *settings_.clock : platform::systemClock()),
      logger_(runtime::logger("NuvloStore")),
      aiAgentSocket_(std::make_unique<NuvloAIAgentSocketClient>()),
      // A refusal by the push service signs nobody out.
      apnsHelper_(std::make_unique<NuvloAPNsHelper>(services, webRepositoryClient_.logLevel, [] {})),
      socket_(std::make_unique<NuvloWebSocket>([](const NuvloWebSocket::IncomingMessageType&) {},
                                               NuvloWebSocket::Settings{{}, settings_.clock, {}, nullptr})),
      context_(std::make_unique<QObject>()) {
    if (!authMiddleware_) throw std::invalid_argument("NuvloStore needs the auth middleware of the services");
    if (settings_.applicationID.empty()) settings_.applicationID = std::string(applicationID());

    // Socket events are delivered on the main thread already.
    aiAgentSocket_->onEvents = [this](NuvloAIAgentSocketClient::IncomingMessage message) {
        return handleAIAgentEvent(std::move(message));
    };
    // The request layer may run the hook on any thread, and a request may outlive the store;
    // the sign-out itself runs on the main thread, and only while the store is there.
    unauthorizedRelay_ = std::make_shared<UnauthorizedRelay>();
    unauthorizedRelay_->store = this;
    webRepositoryClient_.hooks.unauthorizeHandler = [relay = std::weak_ptr<UnauthorizedRelay>(unauthorizedRelay_)] {
        const auto held = relay.lock();
        if (!held) return;
        std::lock_guard lock(held->mutex);
        if (held->store == nullptr) return;
        QMetaObject::invokeMethod(
            held->store->context_.get(),
            [held] {
                if (held->store != nullptr) held->store->logoutOnUnauthorized();
            },
            Qt::QueuedConnection);
    };
    socket_->onMessage = [this](const NuvloWebSocket::IncomingMessageType& message) { handleSocketMessage(message); };
    // A session the service no longer accepts on either socket ends as one the API refuses.
    socket_->onCredentialsRefused = [this] { credentialsRefused("the workspace websocket"); };
    aiAgentSocket_->onCredentialsRefused = [this] { credentialsRefused("the AI agent socket"); };
    installObservers();
}

NuvloStore::NuvloStore(NuvloWebRepository webRepositoryClient, const Services& services)
    : NuvloStore(std::move(webRepositoryClient), services, Settings{}) {}

NuvloStore::~NuvloStore() {
    storesSignedOutByService().erase(this);
    std::lock_guard lock(unauthorizedRelay_->mutex);
    unauthorizedRelay_->store = nullptr;
}

void NuvloStore::installObservers() {
    observers_.push_back(userInfo.subscribe([this](const UserInfoState& value) { onUserInfoChanged(value); }));
    observers_.push_back(
        currentGroupID.subscribe([this](const std::optional<std::string>& id) { onCurrentGroupIDChanged(id); }));
    observers_.push_back(currentGroupViewID.subscribe(
        [this](const std::optional<std::string>& id) { onCurrentGroupViewIDChanged(id); }));
    observers_.push_back(error.subscribe([this](const std::optional<NuvloStoreError>& value) { onErrorChanged(value); }));
    observers_.push_back(workspacesGroups.subscribe([this](const auto&) { prepareViewListsOfGroups(); }));
}

// ----- Remembered values -----

std::optional<std::string> NuvloStore::currentWorkspaceID() const {
    const auto text = userDefaults_.string(kCurrentWorkspaceIDKey);
    return text ? remembered::optionalIDFromText(*text) : std::nullopt;
}

void NuvloStore::setCurrentWorkspaceID(const std::optional<std::string>& id) {
    userDefaults_.setString(kCurrentWorkspaceIDKey, remembered::optionalIDText(id));
}

NuvloStore::IDMap NuvloStore::lastWorkspacesGroupID() const {
    const auto text = userDefaults_.string(kLastWorkspacesGroupIDKey);
    return text ? remembered::idMapFromText(*text) : IDMap{};
}

void NuvloStore::setLastWorkspacesGroupID(const IDMap& map) {
    userDefaults_.setString(kLastWorkspacesGroupIDKey, remembered::idMapText(map));
}

NuvloStore::IDMap NuvloStore::lastGroupsViewID() const {
    const auto text = userDefaults_.string(kLastGroupsViewIDKey);
    return text ? remembered::idMapFromText(*text) : IDMap{};
}

void NuvloStore::setLastGroupsViewID(const IDMap& map) {
    userDefaults_.setString(kLastGroupsViewIDKey, remembered::idMapText(map));
}

// ----- Observers -----

void NuvloStore::onUserInfoChanged(const UserInfoState& value) {
    const core::UserInfo* user = nullptr;
    if (value.state() == UserInfoState::State::loaded && value.data() && *value.data()) user = &**value.data();
    if (user) storesSignedOutByService().erase(this);
    if (user && user->token) {
        // A change of the user in place (a new nickname or avatar) keeps the connection that
        // already serves this token and user, with its subscription and room.
        if (socket_->isActive() && socket_->token() == user->token && socket_->userID() == user->user.id) return;
        connectWorkspaceSocket(*user->token, user->user.id);
    } else {
        closeWorkspaceSocket();
    }
}

void NuvloStore::onCurrentGroupIDChanged(const std::optional<std::string>& groupID) {
    if (!groupID) return;
    const auto workspaceID = currentWorkspaceID();
    if (!workspaceID) return;
    const auto all = workspaces();
    const auto workspace = all.find(*workspaceID);
    if (workspace == all.end()) return;
    IDMap remembered = lastWorkspacesGroupID();
    remembered[workspace->second.workspaceID] = *groupID;
    setLastWorkspacesGroupID(remembered);
    // Marked as read in a task of its own, after the selection has been made.
    queueOnMain([this, groupID] { startTask(ackGroupPublishingError(groupID)); });
}

void NuvloStore::onCurrentGroupViewIDChanged(const std::optional<std::string>& viewID) {
    if (!viewID) return;
    const auto group = currentGroup();
    if (!group) return;
    IDMap remembered = lastGroupsViewID();
    remembered[group->groupID] = *viewID;
    setLastGroupsViewID(remembered);
}

void NuvloStore::onErrorChanged(const std::optional<NuvloStoreError>& value) {
    if (!value) return;
    historyErrors.modify([&](std::vector<NuvloStoreError>& history) {
        history.push_back(*value);
        if (history.size() > kHistoryLimit) history.erase(history.begin(), history.end() - kHistoryLimit);
    });
}

// ----- Handlers -----

bool NuvloStore::isSandboxApplication(std::string_view applicationID) {
    return applicationID.find("Debug") != std::string_view::npos;
}

void NuvloStore::logoutOnUnauthorized() {
    // Marked before the sign-out is published, so what shows the signed-out state reads why.
    storesSignedOutByService().insert(this);
    logout(isSandboxApplication(settings_.applicationID));
}

bool signedOutByService(const NuvloStore& store) { return storesSignedOutByService().contains(&store); }

void NuvloStore::credentialsRefused(std::string_view where) {
    // Both sockets may refuse the same token one after the other: the first signs out.
    const core::UserInfo* user = signedInUser();
    if (!user) return;
    logger_->warn("{} refused the sign-in; signing out", where);
    // Not from inside the socket's own handler: the sign-out closes that socket. A sign-in made
    // meanwhile (another token) is not the one refused.
    queueOnMain([this, token = user->token] {
        const core::UserInfo* current = signedInUser();
        if (current && current->token == token) logoutOnUnauthorized();
    });
}

// ----- Helpers -----

void NuvloStore::publish(const std::exception_ptr& failure, std::uint64_t generation) {
    if (generation != generation_) return;
    error.set(NuvloStoreError::from(failure));
}

void NuvloStore::ensureCurrent(std::uint64_t generation) const {
    if (generation != generation_) throw orvane::essentials::LoadableError::cancelled();
}

void NuvloStore::startTask(QCoro::Task<void> task) {
    ++runningTasks_;
    [](QCoro::Task<void> running, int& count) -> QCoro::Task<void> {
        try {
            co_await running;
        } catch (...) {
            // The task's own failures are published by the task; nothing is left to report.
        }
        --count;
    }(std::move(task), runningTasks_);
}

void NuvloStore::queueOnMain(std::function<void()> work) {
    ++runningTasks_;
    QTimer::singleShot(0, context_.get(), [this, work = std::move(work)] {
        --runningTasks_;
        work();
    });
}

const core::UserInfo* NuvloStore::signedInUser() const {
    const auto& data = userInfo.get().data();
    if (!data || !*data) return nullptr;
    return &**data;
}

}  // namespace nuvlo::store
