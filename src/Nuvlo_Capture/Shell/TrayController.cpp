#include "Nuvlo_Capture/Shell/TrayController.h"

#include <QTimer>

#include "Nuvlo_Capture/Shell/AppStorageKey.h"
#include "Nuvlo_Capture/Shell/ShellSession.h"
#include "Nuvlo_Capture/Shell/ShellStore.h"
#include "Nuvlo_Capture/Shell/TrayMenu.h"
#include "PlatformGui/Tray/Tray.h"

namespace nuvlo::capture {

TrayController::TrayController(ShellStore& store, ShellSession& session, AppSettings& settings, TrayMenu& menu, platformgui::Tray& tray,
                               Icons icons)
    : store_(store), session_(session), settings_(settings), menu_(menu), tray_(tray), icons_(std::move(icons)),
      context_(std::make_unique<QObject>()) {}

TrayController::~TrayController() = default;

void TrayController::start() {
    if (!storeChanges_.isActive()) storeChanges_ = store_.subscribeChanges([this] { scheduleUpdate(); });
    if (!unavailable_.isActive()) unavailable_ = session_.captureUnavailable.subscribe([this](const std::string&) { scheduleUpdate(); });
    update();
}

void TrayController::scheduleUpdate() {
    if (updateScheduled_) return;
    updateScheduled_ = true;
    // A rebuild made meanwhile (start() rebuilds at once) already showed the change.
    QTimer::singleShot(0, context_.get(), [this] {
        if (updateScheduled_) update();
    });
}

void TrayController::setShowingUpdate(bool showing) {
    showingUpdate_ = showing;
    scheduleUpdate();
}

void TrayController::update() {
    updateScheduled_ = false;
    ++rebuilds_;
    const auto& user = store_.userInfo().data();
    TrayMenuState state;
    state.signedIn = user && user->has_value();
    state.isLoading = session_.isLoading();
    state.showingUpdate = showingUpdate_;
    state.captureHotkey = settings_.captureHotkey();
    state.holdsCaptureHotkey = !hotkeyHeld_ || hotkeyHeld_();
    state.captureUnavailable = QString::fromStdString(session_.captureUnavailable.get());
    menu_.apply(state);
    tray_.show(state.isLoading ? icons_.loading : icons_.normal, QStringLiteral("Nuvlo Capture"), menu_.menu());
}

}  // namespace nuvlo::capture
