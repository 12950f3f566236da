#pragma once

// The Capture page: where captures go (a workspace and one of its two memory groups, the
// channels) and whether the capture queue opens after a capture is sent.
//
// Choosing a workspace moves the workspace room (the old one is left before the new one is
// joined), stores the choice, loads the workspace's channels, picks its personal channel and
// starts a fresh AI conversation there. Picks overlap when the user is quicker than the service:
// the room moves of successive picks run one after another, and only the newest pick carries on
// past its room move, so the stored workspace and channel always belong together and the rooms
// end on the last workspace picked. Without a signed-in user the page offers the sign-in window
// instead of loading anything.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QCoroTask>

#include "NuvloCore/Workspace/GroupData.h"
#include "NuvloCore/Workspace/WorkspaceData.h"
#include "NuvloRuntime/Published.h"

class QComboBox;

namespace nuvlo::capture {

class AppSettings;
class AppStore;
class ShellTelemetry;
class WindowStore;

class CaptureSettingsView : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        WindowStore& store;
        AppStore& appStore;
        AppSettings& settings;
        ShellTelemetry& telemetry;
        std::function<void()> openSignIn;
    };

    enum class DestinationState { signedOut, pickers, loading, failure };

    explicit CaptureSettingsView(Dependencies dependencies, QWidget* parent = nullptr);
    ~CaptureSettingsView() override;

    DestinationState destinationState() const;
    // The loaded workspace whose ID is stored.
    std::optional<core::WorkspaceData> currentWorkspace() const;
    // The stored channel when it is one of the current workspace's loaded channels.
    std::optional<core::GroupData> currentGroup() const;
    // The channels offered for the current workspace: only the personal one for fewer than two
    // active members, else the team one and then the personal one.
    std::vector<core::GroupData> channelOptions() const;
    static std::int64_t activeMembers(const core::WorkspaceData& workspace);

    // The pickers' actions; the returned task ends when the pick is done or dropped.
    QCoro::Task<void> selectWorkspace(core::WorkspaceData workspace);
    void selectGroup(const core::GroupData& group);
    QCoro::Task<void> refreshDestination();

    bool isSwitchingWorkspace() const noexcept { return switching_ > 0; }

signals:
    void roomMoveFinished();

private:
    void rebuild();
    void startTask(QCoro::Task<void> task);
    std::optional<core::WorkspaceData> firstWorkspace() const;

    Dependencies deps_;
    QWidget* destination_ = nullptr;
    std::uint64_t pickGeneration_ = 0;
    bool movingRoom_ = false;
    int switching_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    runtime::Subscription storeSubscription_;
    runtime::Subscription appSubscription_;
    bool rebuildQueued_ = false;
};

}  // namespace nuvlo::capture
