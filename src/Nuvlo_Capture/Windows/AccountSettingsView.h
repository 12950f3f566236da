#pragma once

// The Account page: who is signed in (avatar, name, e-mail address) and "Logout", which signs
// out at once, without a question, and closes the settings window. Nobody signed in: the page
// says "Unauthorized" and offers the sign-in window instead.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "NuvloRuntime/Published.h"

namespace nuvlo::capture {

class WindowStore;

class AccountSettingsView : public QWidget {
    Q_OBJECT

public:
    // `applicationID` decides the push registration a sign-out removes: a development build's
    // (sandbox) when it contains "Debug". `openSignIn` opens the sign-in window.
    AccountSettingsView(WindowStore& store, std::string applicationID, std::function<void()> openSignIn,
                        QWidget* parent = nullptr);

    static bool isSandboxBuild(const std::string& applicationID);

    // Signs out and closes the hosting window (when it is known already).
    void logout();

private:
    void rebuild();

    WindowStore& store_;
    std::string applicationID_;
    std::function<void()> openSignIn_;
    QPointer<QWidget> window_;
    QWidget* content_ = nullptr;
    std::optional<std::string> shownUserKey_;
    bool built_ = false;
    runtime::Subscription subscription_;
};

}  // namespace nuvlo::capture
