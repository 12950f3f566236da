#include "Nuvlo_Capture/Windows/CaptureSettingsView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "Nuvlo_Capture/App/AppStore.h"
#include "Nuvlo_Capture/Shell/AppStorageKey.h"
#include "Nuvlo_Capture/Shell/ShellTelemetry.h"
#include "Nuvlo_Capture/Windows/SettingsForm.h"
#include "Nuvlo_Capture/Windows/WindowStore.h"
#include "OrvaneUI/Buttons/AsyncButton.h"
#include "OrvaneUI/Buttons/CircularProgressView.h"
#include "OrvaneUI/Buttons/TextButtonStyle.h"

namespace nuvlo::capture {

namespace {

using orvane::essentials::LoadableState;

constexpr const char* kHeaderText = "Pick where to save your captures";

// Ends one workspace switch of the page, whichever way the switch ends.
struct SwitchGuard {
    int& count;
    std::shared_ptr<bool> alive;
    std::function<void()> changed;
    ~SwitchGuard() {
        if (!*alive) return;
        --count;
        changed();
    }
};

}  // namespace

CaptureSettingsView::CaptureSettingsView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), deps_(std::move(dependencies)) {
    setObjectName(QStringLiteral("CaptureSettingsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    destination_ = new QWidget(this);
    destination_->setLayout(new QVBoxLayout);
    destination_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(destination_);

    auto* replies = new FormSection(this);
    auto* showReply = new QCheckBox(QStringLiteral("Open Capture queue after capture"));
    showReply->setObjectName(QStringLiteral("ShowAIReplyCheckBox"));
    showReply->setChecked(deps_.settings.showAIReply());
    connect(showReply, &QCheckBox::toggled, this, [this](bool on) { deps_.settings.setShowAIReply(on); });
    replies->addRow(showReply);
    column->addWidget(replies);
    column->addStretch(1);

    const auto queue = [this] {
        if (rebuildQueued_) return;
        rebuildQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            rebuildQueued_ = false;
            rebuild();
        });
    };
    storeSubscription_ = deps_.store.subscribeChanges(queue);
    appSubscription_ = deps_.appStore.changed.subscribe(queue);
    rebuild();
}

CaptureSettingsView::~CaptureSettingsView() { *alive_ = false; }

std::optional<core::WorkspaceData> CaptureSettingsView::firstWorkspace() const {
    const auto workspaces = deps_.store.allWorkspaces();
    if (!workspaces.data() || workspaces.data()->items.empty()) return std::nullopt;
    return workspaces.data()->items.front();
}

std::optional<core::WorkspaceData> CaptureSettingsView::currentWorkspace() const {
    const auto id = deps_.appStore.lastWorkspaceID();
    if (!id || deps_.store.allWorkspaces().state() == LoadableState::notRequested) return std::nullopt;
    return deps_.store.workspace(*id);
}

std::optional<core::GroupData> CaptureSettingsView::currentGroup() const {
    const auto workspace = currentWorkspace();
    const auto groupID = deps_.appStore.lastGroupID();
    if (!workspace || !groupID) return std::nullopt;
    const auto groups = deps_.store.memoryGroups(workspace->workspaceID);
    if (!groups || groups->state() != LoadableState::loaded || !groups->data()) return std::nullopt;
    for (const core::GroupData* group : {&groups->data()->team, &groups->data()->personal}) {
        if (group->groupID == *groupID) return *group;
    }
    return std::nullopt;
}

std::int64_t CaptureSettingsView::activeMembers(const core::WorkspaceData& workspace) {
    return workspace.memberNum.value_or(1) - workspace.removedMemberNum.value_or(0);
}

std::vector<core::GroupData> CaptureSettingsView::channelOptions() const {
    const auto workspace = currentWorkspace();
    if (!workspace) return {};
    const auto groups = deps_.store.memoryGroups(workspace->workspaceID);
    if (!groups || groups->state() != LoadableState::loaded || !groups->data()) return {};
    if (activeMembers(*workspace) < 2) return {groups->data()->personal};
    return {groups->data()->team, groups->data()->personal};
}

CaptureSettingsView::DestinationState CaptureSettingsView::destinationState() const {
    const auto user = deps_.store.userInfo();
    if (user.state() == LoadableState::isLoading) return DestinationState::loading;
    if (!deps_.store.signedInUser()) return DestinationState::signedOut;
    if (switching_ > 0) return DestinationState::loading;
    const auto current = currentWorkspace();
    const auto groups = deps_.store.memoryGroups(current ? current->workspaceID : std::string());
    if (firstWorkspace() && groups && groups->state() == LoadableState::loaded) return DestinationState::pickers;
    if (current && groups && groups->state() == LoadableState::isLoading) return DestinationState::loading;
    return DestinationState::failure;
}

void CaptureSettingsView::startTask(QCoro::Task<void> task) {
    [](QCoro::Task<void> running) -> QCoro::Task<void> {
        try {
            co_await std::move(running);
        } catch (...) {
            // The store publishes its own failures; the page follows its states.
        }
    }(std::move(task));
}

QCoro::Task<void> CaptureSettingsView::selectWorkspace(core::WorkspaceData workspace) {
    deps_.telemetry.track("CHANGE_WORKSPACE",
                          {{"username", deps_.telemetry.usernameOrUnknown()}, {"workspaceID", workspace.workspaceID}});
    const std::uint64_t generation = ++pickGeneration_;
    const auto alive = alive_;
    ++switching_;
    SwitchGuard guard{switching_, alive, [this] { rebuild(); }};
    rebuild();

    // One room move at a time: a pick waits for the move of the pick before it, then leaves the
    // room that move joined.
    while (movingRoom_) {
        co_await qCoro(this, &CaptureSettingsView::roomMoveFinished);
        if (!*alive) co_return;
    }
    if (generation != pickGeneration_) co_return;
    movingRoom_ = true;
    std::exception_ptr failure;
    try {
        if (const auto current = currentWorkspace()) {
            auto leaving = deps_.store.leaveRoom(*current);
            co_await std::move(leaving);
        }
        auto joining = deps_.store.joinRoom(workspace);
        co_await std::move(joining);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;
    if (!failure) deps_.appStore.setLastWorkspaceID(workspace.workspaceID);
    movingRoom_ = false;
    emit roomMoveFinished();
    if (failure) std::rethrow_exception(failure);
    // A newer pick goes on from here; this one stops.
    if (generation != pickGeneration_) co_return;

    auto loading = deps_.store.loadWorkspaceMemoryGroups(workspace.workspaceID, false);
    co_await std::move(loading);
    if (!*alive || generation != pickGeneration_) co_return;
    const auto groups = deps_.store.memoryGroups(workspace.workspaceID);
    if (!groups || !groups->data()) co_return;
    const core::GroupData personal = groups->data()->personal;
    deps_.telemetry.track("CHANGE_WORKSPACE",
                          {{"username", deps_.telemetry.usernameOrUnknown()}, {"workspaceID", personal.groupID}});
    deps_.appStore.setLastGroupID(personal.groupID);

    try {
        auto restarting = deps_.store.restartAIConversation(workspace.workspaceID, workspace.userMemberInfo.memberID,
                                                            {personal});
        co_await std::move(restarting);
    } catch (...) {
        // A conversation that cannot be opened leaves the destination as chosen; the next
        // capture opens one again.
    }
}

void CaptureSettingsView::selectGroup(const core::GroupData& group) {
    // Ends any workspace switch still loading: the channel the user picked stays.
    ++pickGeneration_;
    deps_.telemetry.track("CHANGE_WORKSPACE",
                          {{"username", deps_.telemetry.usernameOrUnknown()}, {"workspaceID", group.groupID}});
    deps_.appStore.setLastGroupID(group.groupID);
}

QCoro::Task<void> CaptureSettingsView::refreshDestination() {
    const auto shown = currentWorkspace() ? currentWorkspace() : firstWorkspace();
    auto loading = deps_.store.loadWorkspaces(false);
    co_await std::move(loading);
    if (!shown) co_return;
    auto groups = deps_.store.loadWorkspaceMemoryGroups(shown->workspaceID, true);
    co_await std::move(groups);
}

void CaptureSettingsView::rebuild() {
    if (QLayoutItem* old = destination_->layout()->takeAt(0)) {
        // Out of the tree at once; deleted later, as it may be the sender of this change.
        old->widget()->hide();
        old->widget()->setParent(nullptr);
        old->widget()->deleteLater();
        delete old;
    }
    auto* section = new FormSection(destination_);
    section->setObjectName(QStringLiteral("DestinationSection"));
    const DestinationState state = destinationState();
    section->setProperty("destinationState", static_cast<int>(state));
    const auto header = [&](std::function<QCoro::Task<void>()> refresh) {
        QLabel* text = makeText(QString::fromUtf8(kHeaderText), TextStyle::headline);
        if (!refresh) return static_cast<QWidget*>(text);
        auto* button = new orvane::ui::AsyncButton(std::nullopt, std::move(refresh), makeText(QStringLiteral("\u21BB")),
                                                   new orvane::ui::CircularProgressView);
        button->setObjectName(QStringLiteral("RefreshButton"));
        button->setToolTip(QStringLiteral("Refresh"));
        return makeTrailingRow(text, button);
    };

    switch (state) {
        case DestinationState::signedOut: {
            section->setHeader(header(nullptr));
            QLabel* text = makeText(QStringLiteral("Log in to choose where your captures go."));
            auto* login = new QPushButton(QStringLiteral("Login"));
            login->setObjectName(QStringLiteral("LoginButton"));
            connect(login, &QPushButton::clicked, this, [this] {
                if (deps_.openSignIn) deps_.openSignIn();
            });
            section->addRow(makeTrailingRow(text, login));
            break;
        }
        case DestinationState::loading: {
            section->setHeader(header(nullptr));
            auto* row = new QWidget;
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* spinner = new orvane::ui::CircularProgressView;
            spinner->setFixedSize(16, 16);
            layout->addWidget(spinner);
            layout->addWidget(makeText(QStringLiteral("Loading"), TextStyle::footnote, true));
            layout->addStretch(1);
            section->addRow(row);
            break;
        }
        case DestinationState::failure: {
            section->setHeader(header([this]() -> QCoro::Task<void> {
                auto loading = deps_.store.loadWorkspaces(false);
                co_await std::move(loading);
            }));
            QLabel* text = makeText(QStringLiteral("Can not retrieve workspaces"));
            text->setObjectName(QStringLiteral("FailureText"));
            section->addRow(text);
            break;
        }
        case DestinationState::pickers: {
            section->setHeader(header([this] { return refreshDestination(); }));
            const auto workspaces = deps_.store.allWorkspaces();
            const auto selected = currentWorkspace() ? currentWorkspace() : firstWorkspace();
            auto* workspacePicker = new QComboBox;
            workspacePicker->setObjectName(QStringLiteral("WorkspacePicker"));
            int workspaceIndex = -1;
            std::vector<core::WorkspaceData> items = workspaces.data()->items;
            for (std::size_t index = 0; index < items.size(); ++index) {
                workspacePicker->addItem(QString::fromStdString(items[index].name), QString::fromStdString(items[index].workspaceID));
                if (selected && items[index] == *selected) workspaceIndex = static_cast<int>(index);
            }
            workspacePicker->setCurrentIndex(workspaceIndex);
            connect(workspacePicker, &QComboBox::activated, this, [this, items](int index) {
                if (index < 0 || index >= static_cast<int>(items.size())) return;
                startTask(selectWorkspace(items[static_cast<std::size_t>(index)]));
            });

            auto* channelPicker = new QComboBox;
            channelPicker->setObjectName(QStringLiteral("ChannelPicker"));
            const std::vector<core::GroupData> channels = channelOptions();
            std::optional<core::GroupData> channel = currentGroup();
            if (!channel) {
                const auto groups = deps_.store.memoryGroups(selected ? selected->workspaceID : std::string());
                if (groups && groups->data()) channel = groups->data()->team;
            }
            int channelIndex = -1;
            for (std::size_t index = 0; index < channels.size(); ++index) {
                channelPicker->addItem(QString::fromStdString(channels[index].name), QString::fromStdString(channels[index].groupID));
                if (channel && channels[index].groupID == channel->groupID) channelIndex = static_cast<int>(index);
            }
            channelPicker->setCurrentIndex(channelIndex);
            connect(channelPicker, &QComboBox::activated, this, [this, channels](int index) {
                if (index < 0 || index >= static_cast<int>(channels.size())) return;
                selectGroup(channels[static_cast<std::size_t>(index)]);
            });
            section->addRow(makeTrailingRow(makeText(QStringLiteral("Workspace")), workspacePicker));
            section->addRow(makeTrailingRow(makeText(QStringLiteral("Channel")), channelPicker));
            break;
        }
    }
    destination_->layout()->addWidget(section);
}

}  // namespace nuvlo::capture
