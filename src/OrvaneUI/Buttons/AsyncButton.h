#pragma once

// A push button whose action is a coroutine that may fail. While the action runs the button is
// disabled and shows the loading label at the width of its idle label, so it keeps its size; a
// press while running does nothing. A failure opens the alert "Error occured!" with a short
// message for the user, and the whole error goes to the log (redacted there), never into the
// alert: errors can carry response bodies and headers.

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "OrvaneEssentials/DomainError.h"
#include "OrvaneUI/Buttons/FilledButtonStyle.h"
#include "OrvaneUI/Buttons/TextButtonStyle.h"

class QMessageBox;

namespace orvane::ui {

class PrimitiveButtonWrapper;

// An error whose message is written for the person using the application: the async button's
// alert shows it. Other errors show a generic message.
class UserFacingError {
public:
    virtual ~UserFacingError() = default;
    virtual std::string userMessage() const = 0;
};

// A plain error for actions that need one to throw; it says nothing of its own.
class AsyncButtonError : public orvane::essentials::DomainError {
public:
    AsyncButtonError() : DomainError("OrvaneUI.AsyncButtonError", 0, "AsyncButtonError") {}
};

class AsyncButton : public QWidget {
    Q_OBJECT

public:
    using Action = std::function<QCoro::Task<void>()>;
    using ButtonStyle = std::variant<TextButtonStyle, FilledButtonStyle>;
    using ErrorMessage = std::function<QString(const std::exception_ptr&)>;
    // Kept for the caller's styles; the kit's own styles draw every role alike.
    enum class Role { destructive, cancel };

    static constexpr const char* kAlertTitle = "Error occured!";
    static constexpr const char* kUnexpectedErrorMessage = "Unexpected error.";

    AsyncButton(std::optional<Role> role, Action action, QWidget* label, QWidget* loadingLabel,
                QWidget* parent = nullptr);
    // A plain-text title, shown as given.
    AsyncButton(const QString& title, std::optional<Role> role, Action action, QWidget* loadingLabel,
                QWidget* parent = nullptr);
    ~AsyncButton() override;

    AsyncButton& buttonStyle(const ButtonStyle& style);
    // How the alert words an error; by default a UserFacingError's own message, else
    // "Unexpected error.".
    AsyncButton& errorMessage(ErrorMessage message);

    // What a click does: starts the action unless a run is in progress.
    void press();

    std::optional<Role> role() const noexcept { return role_; }
    bool isRunning() const noexcept { return running_; }
    bool isShowingAlert() const;
    // The error of the last failed run (a later success does not clear it).
    const std::exception_ptr& error() const noexcept { return error_; }
    int labelWidth() const noexcept { return labelWidth_; }
    QMessageBox* alert() const;
    PrimitiveButtonWrapper* body() const noexcept { return body_; }

    static QString defaultErrorMessage(const std::exception_ptr& error);

signals:
    void runningChanged(bool running);
    void alertShown();

private:
    static QCoro::Task<void> run(QPointer<AsyncButton> self, Action action);
    void setRunning(bool running);
    void finish(std::exception_ptr error);
    void rebuildBody();

    std::optional<Role> role_;
    Action action_;
    ButtonStyle style_;
    ErrorMessage errorMessage_;
    QWidget* labelArea_;
    QWidget* label_;
    QWidget* loadingLabel_;
    QWidget* loadingFrame_ = nullptr;
    PrimitiveButtonWrapper* body_ = nullptr;
    QPointer<QMessageBox> alert_;
    std::exception_ptr error_;
    int labelWidth_ = 0;
    bool running_ = false;
};

}  // namespace orvane::ui
