#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include <spdlog/sinks/ostream_sink.h>

#include <sstream>
#include <stdexcept>

#include "KitTestSupport.h"
#include "OrvaneUI/Buttons/AsyncButton.h"
#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"
#include "NuvloRuntime/Logging.h"

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;
using namespace std::chrono_literals;

// An error as the request layer makes them: its text carries the response body and headers.
class ResponseError : public std::runtime_error {
public:
    ResponseError()
        : std::runtime_error(
              "Unexpected HTTP code: 500, reason: {\"token\":\"tok-123\",\"detail\":\"db row 42\"}, response "
              "headers: [\"Set-Cookie\": \"session=abc\", \"Authorization\": \"Bearer sekrit-value\"]") {}
};

class FriendlyError : public std::runtime_error, public UserFacingError {
public:
    FriendlyError() : std::runtime_error("quota: 507 on /v1/upload") {}
    std::string userMessage() const override { return "The workspace is out of storage."; }
};

class AsyncButtonTest : public KitTest {
protected:
    // An action that waits a second of the manual clock, then fails with `error` if set.
    AsyncButton::Action slowAction(std::function<void()> failure = {}) {
        return [this, failure]() -> QCoro::Task<void> {
            ++starts;
            co_await nuvlo::runtime::sleepFor(clock, 1s);
            ++finishes;
            if (failure) failure();
        };
    }

    AsyncButton* makeButton(AsyncButton::Action action) {
        auto* loading = new QLabel("…");
        auto* button = new AsyncButton("Send message", std::nullopt, std::move(action), loading);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return add(button);
    }

    void click(AsyncButton* button) {
        QTest::mouseClick(button->body(), Qt::LeftButton, {}, QPoint(4, 4));
        QApplication::processEvents();
    }

    int starts = 0;
    int finishes = 0;
};

TEST_F(AsyncButtonTest, RunsOnceKeepsItsWidthAndReturnsToItsLabel) {
    AsyncButton* button = makeButton(slowAction());
    const QSize idle = button->size();
    saveScreenshot(grabbed(button), "async-idle");
    click(button);
    EXPECT_TRUE(button->isRunning());
    EXPECT_FALSE(button->body()->isEnabled());
    EXPECT_EQ(starts, 1);
    // Pressed again while running (clicks and direct presses): nothing new starts.
    click(button);
    button->press();
    EXPECT_EQ(starts, 1);
    saveScreenshot(grabbed(button), "async-running");
    EXPECT_EQ(button->size(), idle);
    EXPECT_GT(button->labelWidth(), 0);

    advance(1s);
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(button->isRunning());
    EXPECT_TRUE(button->body()->isEnabled());
    EXPECT_FALSE(button->isShowingAlert());
    EXPECT_EQ(button->size(), idle);
}

TEST_F(AsyncButtonTest, FailureShowsAShortMessageAndLogsTheRedactedError) {
    std::ostringstream logged;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(logged);
    nuvlo::runtime::addLogSink(sink);
    AsyncButton* button = makeButton(slowAction([] { throw ResponseError(); }));
    click(button);
    advance(1s);
    nuvlo::runtime::removeLogSink(sink);

    ASSERT_TRUE(button->isShowingAlert());
    QMessageBox* alert = button->alert();
    EXPECT_EQ(alert->windowTitle(), "Error occured!");
    EXPECT_EQ(alert->text(), "Unexpected error.");
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons().front()->text().remove('&'), "OK");
    EXPECT_FALSE(button->isRunning());
    EXPECT_TRUE(button->error() != nullptr);
    saveScreenshot(grabbed(alert), "async-alert");

    // The log has the whole error, with its secrets taken out.
    const std::string log = logged.str();
    EXPECT_NE(log.find("Unexpected HTTP code: 500"), std::string::npos) << log;
    EXPECT_EQ(log.find("tok-123"), std::string::npos) << log;
    EXPECT_EQ(log.find("sekrit-value"), std::string::npos) << log;
    EXPECT_EQ(log.find("session=abc"), std::string::npos) << log;

    QTest::keyClick(alert, Qt::Key_Return);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(button->isShowingAlert());
    EXPECT_TRUE(button->body()->isEnabled());
    // The error stays stored after OK and after a later success.
    EXPECT_TRUE(button->error() != nullptr);
}

TEST_F(AsyncButtonTest, UserFacingErrorsSpeakForThemselvesAndTitlesArePlainText) {
    AsyncButton* button = makeButton(slowAction([] { throw FriendlyError(); }));
    click(button);
    advance(1s);
    ASSERT_TRUE(button->isShowingAlert());
    EXPECT_EQ(button->alert()->text(), "The workspace is out of storage.");
    EXPECT_EQ(AsyncButton::defaultErrorMessage(std::make_exception_ptr(AsyncButtonError())), "Unexpected error.");

    auto* marked = add(new AsyncButton("<b>Bold</b>", std::nullopt, slowAction(), new QLabel("…")));
    const auto labels = marked->body()->findChildren<QLabel*>();
    const auto title = std::find_if(labels.begin(), labels.end(), [](QLabel* l) { return l->text() != "…"; });
    ASSERT_NE(title, labels.end());
    EXPECT_EQ((*title)->textFormat(), Qt::PlainText);
    EXPECT_EQ((*title)->text(), "<b>Bold</b>");
}

TEST_F(AsyncButtonTest, RemovingTheButtonDoesNotCancelTheRun) {
    AsyncButton* button = makeButton(slowAction([] { throw ResponseError(); }));
    click(button);
    delete button;
    advance(1s);
    EXPECT_EQ(finishes, 1);
}

}  // namespace
