/*
 * Checks how errors reach the screen: as a list, behind a toolbar button with a popover, and as a
 * toast. The tests change a published value, process events and then read what the widgets show,
 * so the data runs from the value to the view. The toast is the exception, as it also clears its
 * published error when it goes. Its timing follows the fixture's clock, which advance() moves on,
 * so a minute passes without waiting.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

#include "KitTestSupport.h"
#include "OverlayTestSupport.h"
#include "LayoutPanels.h"
#include "OrvaneUI/Overlays/ErrorPublisherToast.h"
#include "OrvaneUI/Overlays/ErrorsView.h"
#include "OrvaneUI/Overlays/PopoverWindow.h"

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;
using namespace std::chrono_literals;

// Has both kinds of text that the views look for. The optional description comes first, and the
// localized text stands in when it is missing, as the third row of the list test shows.
struct UploadError {
    std::optional<std::string> description;
    std::string localized = "The operation couldn't be completed.";
    std::optional<std::string> errorDescription() const { return description; }
    std::string localizedDescription() const { return localized; }
};

UploadError described(std::string text) { return UploadError{std::move(text)}; }

class ErrorsAndToastsTest : public KitTest {
protected:
    // Sending the click to the native window lets Qt pick the uppermost widget at that point, so a
    // toast lying over the content is hit as it would be by a real mouse.
    void click(QWidget* widget, QPoint at) {
        QWidget* top = widget->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, at));
        QApplication::processEvents();
    }
};

TEST_F(ErrorsAndToastsTest, TheErrorsViewListsByPositionFollowsTheArrayAndNeverChangesIt) {
    nuvlo::runtime::Published<std::vector<UploadError>> errors;
    auto* view = add(new ErrorsView(errors));
    EXPECT_EQ(view->width(), ErrorsView::kWidth);
    EXPECT_TRUE(view->rowTexts().isEmpty());

    // Two errors with the same text have to stay two rows, which a list keyed by text would merge.
    // The third has no description and shows the fallback.
    errors.set({described("Same text"), described("Same text"), UploadError{}});
    QApplication::processEvents();
    EXPECT_EQ(view->rowTexts(), QStringList({"Same text", "Same text", "The operation couldn't be completed."}));
    auto labels = view->findChildren<QLabel*>();
    // One label per row and no others, so the count below can stand for the number of rows.
    ASSERT_EQ(labels.size(), 3);
    for (QLabel* label : labels) EXPECT_EQ(label->textFormat(), Qt::PlainText);

    // Removing the first error re-keys the others as rows 0 and 1.
    errors.modify([](auto& list) { list.erase(list.begin()); });
    QApplication::processEvents();
    EXPECT_EQ(view->rowTexts(), QStringList({"Same text", "The operation couldn't be completed."}));
    // Counting the labels as well shows that the dropped row's label was destroyed and not merely
    // left out of rowTexts().
    EXPECT_EQ(view->findChildren<QLabel*>().size(), 2);
    EXPECT_EQ(errors.get().size(), 2u);

    // A token in a description never reaches the screen.
    errors.set({described("<b>Refused</b>: Authorization: Bearer abc.def.ghi")});
    QApplication::processEvents();
    // Only the credential is removed. The text in front of it stays, and its markup is shown as
    // typed.
    EXPECT_FALSE(view->rowTexts().front().contains("abc.def.ghi"));
    EXPECT_TRUE(view->rowTexts().front().startsWith("<b>Refused</b>"));
}

TEST_F(ErrorsAndToastsTest, TheToolbarButtonShowsOnlyWithErrorsAndOpensTheListInAPopover) {
    nuvlo::runtime::Published<std::vector<UploadError>> errors;
    auto* button = add(new ErrorsViewToolbarButton(errors, Edge::top));
    struct Row {
        std::size_t count;
        bool shown;
    };
    // The counts go up, back to zero and up again, so hiding and reappearing are both covered. The
    // last entry leaves two errors in place for the click that follows.
    for (const Row row : {Row{0, false}, Row{1, true}, Row{3, true}, Row{0, false}, Row{2, true}}) {
        errors.set(std::vector<UploadError>(row.count, described("Failed")));
        QApplication::processEvents();
        EXPECT_EQ(button->isVisible(), row.shown) << row.count << " errors";
    }

    click(button, button->rect().center());
    ASSERT_TRUE(button->isPopoverShown());
    auto* list = button->popoverWindow()->findChild<ErrorsView*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->rowTexts().size(), 2);
    // The arrow on the top edge: the popover hangs below the button.
    EXPECT_EQ(button->popoverWindow()->placement().arrowSide, Edge::top);
    // The open list follows the array.
    errors.modify([](auto& all) { all.push_back(described("Third")); });
    QApplication::processEvents();
    // The list was found before the third error was added, so this shows the open popover updating
    // in place.
    EXPECT_EQ(list->rowTexts().size(), 3);
    saveComposedScreenshots(window.get(), {button->popoverWindow()}, "errors-toolbar-button-open");

    // Escape closes it and the button has the focus again.
    QTest::keyClick(button->popoverWindow(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(button->isPopoverShown());
    EXPECT_TRUE(button->hasFocus());

    // When the errors go, so do the button and its popover.
    click(button, button->rect().center());
    // The popover is open when the errors are cleared, so it has to close along with the button it
    // belongs to.
    ASSERT_TRUE(button->isPopoverShown());
    errors.set({});
    QApplication::processEvents();
    EXPECT_FALSE(button->isPopoverShown());
    EXPECT_FALSE(button->isVisible());
}

class ErrorToastTest : public ErrorsAndToastsTest {
protected:
    // An override replaces the inherited set-up, so that one is called explicitly, and first,
    // because the window is used right after it.
    void SetUp() override {
        ErrorsAndToastsTest::SetUp();
        window->resize(420, 240);
        add(new FixedPanel("Content", {400, 200}, systemGray));
    }

    // Attaches a toast to the window with callbacks that only record. The builder counts its calls
    // and turns the error into a subtitle through errorDescriptionText(), which is where tokens
    // are taken out. The other two note whether an error was still held when they ran, which
    // reveals the order of clearing and reporting.
    ToastPresenter* attach(double duration, bool tapToDismiss, qreal offsetY) {
        return errorToast<UploadError>(
            window.get(), publisher, duration, tapToDismiss, offsetY,
            [this](const std::optional<UploadError>& error) {
                ++built;
                return Toast{Toast::Kind::error, "Upload failed", error ? QString::fromStdString(errorDescriptionText(*error)) : "none"};
            },
            [this](const std::optional<UploadError>& error) { tapped.push_back(error.has_value()); },
            [this](const std::optional<UploadError>& error) { completed.push_back(error.has_value()); });
    }

    // An empty value means that there is no error to show. The presenter writes to it too, by
    // clearing it when a toast ends.
    nuvlo::runtime::Published<std::optional<UploadError>> publisher;
    int built = 0;
    std::vector<bool> tapped;     // whether an error was held at each tap
    std::vector<bool> completed;  // likewise at each completion
};

TEST_F(ErrorToastTest, ABurstShowsOnlyTheNewestWhichGetsItsFullTimeAndClearsTheErrorWhenItGoes) {
    ToastPresenter* presenter = attach(3, true, 0);
    EXPECT_FALSE(presenter->isToastShown());

    // Sent, in order, one second apart: what is on show after each.
    struct Step {
        std::optional<std::string> sent;
        std::chrono::milliseconds after;
        bool shown;
        const char* subtitle;
        std::size_t completions;
    };
    // The duration is 3 seconds, and the errors arrive at 0, 1 and 2 seconds. After the third step
    // the clock is at 4.5 seconds, past the ends of the first two (3 and 4), yet the toast must
    // still show because its own time ends at 5. The last step sends nothing and moves on to 5.1
    // seconds, when it is gone.
    const std::vector<Step> steps{
        {"First", 1s, true, "First", 0},
        {"Second", 1s, true, "Second", 0},
        {"Third https://cdn.example.test/x?token=s3cr3t", 2500ms, true, "Third https://cdn.example.test/x?token=<redacted>", 0},
        {std::nullopt, 600ms, false, "", 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.sent.value_or("timer"));
        if (step.sent) publisher.set(described(*step.sent));
        advance(step.after);
        EXPECT_EQ(presenter->isToastShown(), step.shown);
        EXPECT_EQ(window->findChildren<ToastPresenter*>().size(), 1u) << "one toast at a time";
        if (step.shown) {
            EXPECT_EQ(presenter->shownToast().subtitle, step.subtitle);
        }
        // A toast that is replaced by a newer one does not count as completed, so the number stays
        // 0 until the last one runs out.
        EXPECT_EQ(completed.size(), step.completions);
    }
    // The presenter cleared the error before it reported: completion saw none.
    EXPECT_EQ(completed, std::vector<bool>{false});
    // One build for each error sent, including the two that were replaced.
    EXPECT_EQ(built, 3);
}

TEST_F(ErrorToastTest, ANilWithdrawsTheToastAndAClickDismissesItWhenAsked) {
    ToastPresenter* presenter = attach(0, true, -8);
    EXPECT_EQ(presenter->options().duration, 0);
    EXPECT_EQ(presenter->options().offsetY, -8);
    publisher.set(described("Offline"));
    QApplication::processEvents();
    ASSERT_TRUE(presenter->isToastShown());
    // A negative offset moves the toast up from its usual top margin.
    EXPECT_EQ(presenter->y(), ToastPresenter::kTopMargin - 8);
    // It fades in on the clock.
    advance(ToastPresenter::kFadeDuration / 2);
    EXPECT_TRUE(presenter->isVisible());
    // Halfway through the fade the opacity effect must still be attached. The next step goes past
    // the end of the fade, where it has to be removed.
    ASSERT_NE(presenter->graphicsEffect(), nullptr);
    advance(ToastPresenter::kFadeDuration);
    EXPECT_EQ(presenter->graphicsEffect(), nullptr) << "at rest it draws without the fade";
    for (const bool dark : {false, true}) {
        QApplication::setPalette(kitPalette(dark));
        QApplication::processEvents();
        saveScreenshot(grabbed(window.get()), dark ? "error-toast-dark" : "error-toast-light");
    }
    QApplication::setPalette(kitPalette(false));
    // A duration of 0 keeps the toast until something else ends it.
    advance(60s);
    EXPECT_TRUE(presenter->isToastShown());

    // A nil withdraws it.
    publisher.set(std::nullopt);
    QApplication::processEvents();
    EXPECT_FALSE(presenter->isToastShown());
    // Withdrawing by hand also counts as a completion, with no error held by then.
    EXPECT_EQ(completed, std::vector<bool>{false});

    // A click tells the caller, then dismisses the toast and clears the error.
    publisher.set(described("Offline again"));
    QApplication::processEvents();
    ASSERT_TRUE(presenter->isToastShown());
    advance(ToastPresenter::kFadeDuration);
    click(presenter, presenter->rect().center());
    // The tap is reported before the error is cleared, so the callback still sees one.
    EXPECT_EQ(tapped, std::vector<bool>{true});
    // The clock has not moved since the click, so the toast counts as dismissed before its
    // fade-out has run. The widget itself is hidden only after the fade.
    EXPECT_FALSE(presenter->isToastShown());
    EXPECT_EQ(completed, (std::vector<bool>{false, false}));
    // Gone at once for the owner; off the screen once it has faded out.
    advance(ToastPresenter::kFadeDuration);
    EXPECT_FALSE(presenter->isVisible());
}

TEST_F(ErrorToastTest, WithoutTapToDismissAClickOnlyTellsTheCaller) {
    ToastPresenter* presenter = attach(2, false, 0);
    publisher.set(described("Kept"));
    advance(ToastPresenter::kFadeDuration);
    click(presenter, presenter->rect().center());
    EXPECT_EQ(tapped, std::vector<bool>{true});
    // The click is reported but does not end the toast, which leaves its timer as the only thing
    // that can.
    EXPECT_TRUE(presenter->isToastShown());
    advance(2s);
    EXPECT_FALSE(presenter->isToastShown());
    // A single completion, from the timer: the click did not add one of its own.
    EXPECT_EQ(completed, std::vector<bool>{false});
}

}  // namespace
