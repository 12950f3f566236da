/*
 * Runs a coroutine action from a button press and reflects its progress and failure in the widget.
 * A press sets the running state, then run awaits the action, logs an error and hands back to
 * finish, which opens the alert and ends the running state. The running flag is what blocks a
 * second press, disables the body and swaps the idle label for the loading frame. The visible body
 * comes from the current style and can be rebuilt at any time around the same label area.
 */
#include "OrvaneUI/Buttons/AsyncButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>

#include "NuvloRuntime/Logging.h"
#include "OrvaneUI/Style/PlainLabel.h"
#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"
#include "OrvaneUI/Layout/SizeReaders.h"

namespace orvane::ui {

namespace {

// The whole error goes to the log, which redacts it.
void logFailure(const std::exception_ptr& error) {
    const auto log = nuvlo::runtime::logger("AsyncButton");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        nuvlo::runtime::logError(*log, caught, "Action failed");
    } catch (...) {
        log->error("Action failed with an error that is not a standard exception");
    }
}

}  // namespace

AsyncButton::AsyncButton(std::optional<Role> role, Action action, QWidget* label, QWidget* loadingLabel,
                         QWidget* parent)
    : QWidget(parent), role_(role), action_(std::move(action)), errorMessage_(&AsyncButton::defaultErrorMessage),
      labelArea_(new QWidget), label_(label), loadingLabel_(loadingLabel) {
    auto* area = new QHBoxLayout(labelArea_);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    // The idle label's width is measured as laid out; the loading label later takes it.
    area->addWidget(new ViewSizeReader(label_, [this](QSize size) {
        // Sizes reported during a run are ignored, so the width measured while idle survives the
        // swap to the loading label.
        if (!running_) labelWidth_ = size.width();
    }));
    // While running, the loading label is centred in a frame as wide as the idle label.
    loadingFrame_ = new QWidget;
    auto* frame = new QHBoxLayout(loadingFrame_);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(loadingLabel_, 0, Qt::AlignCenter);
    area->addWidget(loadingFrame_);
    loadingFrame_->hide();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuildBody();
}

AsyncButton::AsyncButton(const QString& title, std::optional<Role> role, Action action, QWidget* loadingLabel,
                         QWidget* parent)
    : AsyncButton(role, std::move(action), makePlainLabel(title), loadingLabel, parent) {}

AsyncButton::~AsyncButton() = default;

AsyncButton& AsyncButton::buttonStyle(const ButtonStyle& style) {
    style_ = style;
    rebuildBody();
    return *this;
}

AsyncButton& AsyncButton::errorMessage(ErrorMessage message) {
    // An empty function restores the default, so finish can call errorMessage_ without checking
    // it.
    errorMessage_ = message ? std::move(message) : ErrorMessage(&AsyncButton::defaultErrorMessage);
    return *this;
}

void AsyncButton::rebuildBody() {
    PrimitiveButtonWrapper* old = body_;
    // Qt deletes children with their parent, so the label area is taken out of the old body first.
    // Otherwise the delete below could destroy the labels the new body needs.
    if (old != nullptr) labelArea_->setParent(nullptr);
    body_ = std::visit([this](const auto& style) { return style.makeBody(labelArea_, [this] { press(); }); }, style_);
    // A style changed in the middle of a run must not give an enabled button.
    body_->setEnabled(!running_);
    layout()->addWidget(body_);
    delete old;
}

bool AsyncButton::isShowingAlert() const { return !alert_.isNull(); }

QMessageBox* AsyncButton::alert() const { return alert_.data(); }

QString AsyncButton::defaultErrorMessage(const std::exception_ptr& error) {
    try {
        // Rethrowing a null exception_ptr is undefined, so null goes straight to the generic
        // message. Rethrowing is also the way to find out what type the pointer holds.
        if (error) std::rethrow_exception(error);
    } catch (const UserFacingError& userFacing) {
        return QString::fromStdString(userFacing.userMessage());
    } catch (...) {
    }
    return QString::fromUtf8(kUnexpectedErrorMessage);
}

void AsyncButton::press() {
    if (running_) return;
    // The guard is set at the press itself, so two quick presses can never start two runs.
    setRunning(true);
    // The returned task is dropped on purpose: a QCoro task starts at once and carries on without
    // its handle. An action that never suspends has therefore finished before press returns.
    run(QPointer<AsyncButton>(this), action_);
}

// The run holds its own copy of the action, and outlives the button: removing the button does
// not cancel the work.
QCoro::Task<void> AsyncButton::run(QPointer<AsyncButton> self, Action action) {
    std::exception_ptr error;
    try {
        // The call itself is inside the try, so an action that throws before returning a task is
        // handled like one that fails while awaited.
        auto task = action();
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) logFailure(error);
    // The button may have been deleted during the await, which clears the QPointer. The error has
    // been logged by then either way; only the alert is lost.
    if (self) self->finish(error);
}

void AsyncButton::finish(std::exception_ptr error) {
    if (error) {
        error_ = error;
        auto* alert = new QMessageBox(QMessageBox::Warning, QString::fromUtf8(kAlertTitle), errorMessage_(error),
                                      QMessageBox::Ok, this);
        alert->setTextFormat(Qt::PlainText);
        // Deleting the box once it is closed also clears the QPointer alert_, which is how
        // isShowingAlert turns false again.
        connect(alert, &QMessageBox::finished, alert, &QObject::deleteLater);
        alert_ = alert;
        // open() returns at once, unlike exec(), so no nested event loop runs here. As the running
        // state ends only after alertShown, its directly connected slots still see isRunning() as
        // true.
        alert->open();
        emit alertShown();
    }
    setRunning(false);
}

void AsyncButton::setRunning(bool running) {
    if (running == running_) return;
    // Set before any visibility changes, because the size callback from the constructor reads it
    // to decide whether to record a width.
    running_ = running;
    if (running_) loadingFrame_->setFixedWidth(labelWidth_);
    // This hides the label's direct parent, not the label, so wrapping label_ in a further widget
    // changes what disappears here.
    label_->parentWidget()->setVisible(!running_);
    loadingFrame_->setVisible(running_);
    body_->setEnabled(!running_);
    emit runningChanged(running_);
}

}  // namespace orvane::ui
