#pragma once

// Stand-ins for the stores a capture hands its result to, for benchmarks that time the capture
// itself and post nothing.

#include <optional>

#include "Nuvlo_Capture/CaptureEnvironment.h"

namespace nuvlo::bench {

class IdlePostStore final : public capture::CapturePoster {
public:
    QCoro::Task<void> post(std::string, std::vector<QImage>, core::WorkspaceData, core::GroupData) override { co_return; }
};

class IdleAppStore final : public capture::CaptureDestination {
public:
    std::optional<core::WorkspaceData> currentWorkspace() const override { return std::nullopt; }
    std::optional<core::GroupData> currentGroup() const override { return std::nullopt; }
};

class IdleWindowManager final : public capture::CaptureWindowOpener {
public:
    void open(capture::AppWindow) override {}
};

}  // namespace nuvlo::bench
