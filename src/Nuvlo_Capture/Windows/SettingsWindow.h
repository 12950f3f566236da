#pragma once

// The settings window: a sidebar of the pages (the account row with the signed-in user, "App
// Settings" with General and Capture, then About) beside the selected page. The selected page is
// the application's (AppStore::settingsRoute), so the window opens again on the page shown last.

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <optional>

#include "Nuvlo_Capture/App/AppStore.h"
#include "Nuvlo_Capture/Windows/WindowDependencies.h"
#include "NuvloRuntime/Published.h"

class QListWidget;
class QScrollArea;

namespace nuvlo::capture {

class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    // Its size where the screen has room, and the least its pages need.
    static constexpr QSize kWantedSize{720, 480};
    static constexpr QSize kMinimumSize{560, 360};

    explicit SettingsWindow(WindowDependencies dependencies, QWidget* parent = nullptr);

    // Shows and raises the window on `route`, or on the page shown last.
    void show(std::optional<SettingsRoute> route = std::nullopt);

    SettingsRoute route() const { return deps_.appStore.settingsRoute.get(); }
    // The page on screen.
    QWidget* page() const { return page_; }
    QListWidget* sidebar() const { return sidebar_; }
    // Selects a page as a click on its sidebar row does.
    void select(SettingsRoute route);

private:
    void rebuildSidebar();
    void showRoute();
    QWidget* makePage(SettingsRoute route);
    QWidget* makeAccountRow();
    void colourAccountRow();

    WindowDependencies deps_;
    QListWidget* sidebar_ = nullptr;
    QScrollArea* detail_ = nullptr;
    QPointer<QWidget> page_;
    std::optional<SettingsRoute> shownRoute_;
    std::string shownUserKey_;
    runtime::Subscription appSubscription_;
    runtime::Subscription storeSubscription_;
};

}  // namespace nuvlo::capture
