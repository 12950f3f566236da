// The settings' hotkey recorder against a key another X client holds, as a window manager holds
// its own bindings (openbox binds Print): keys are real input (xdotool through XTEST) and the
// system-wide hotkey is the program's X11 one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "Nuvlo_Capture/Shell/AppStorageKey.h"
#include "Nuvlo_Capture/Shell/PermissionStore.h"
#include "Nuvlo_Capture/Shell/ShellDelegate.h"
#include "Nuvlo_Capture/Windows/GeneralSettingsView.h"
#include "Nuvlo_Capture/Windows/HotkeyRecorderDialog.h"
#include "Nuvlo_Capture/support/WindowsTestSupport.h"
#include "Platform/Runtime/UserDefaults.h"
#include "PlatformGui/Backends/X11GlobalHotkey.h"
#include "PlatformGui/x11/X11Pattern.h"

namespace {

using namespace nuvlo::capture;
using namespace nuvlo::capture::testing;

constexpr std::uint32_t kPrintSymbol = 0xFF61;

void xdotool(const QStringList& arguments) {
    QProcess process;
    process.start("xdotool", arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw std::runtime_error("xdotool failed (is it installed?): " + process.readAllStandardError().toStdString());
    }
}

// Another program on the display that holds Print system-wide and, when Print reaches it, puts
// the keyboard focus on a window of its own, as a window manager's binding that starts a
// screenshot tool or a menu does.
class KeyHoldingProgram {
public:
    KeyHoldingProgram() {
        if (xcb_connection_has_error(connection_)) throw std::runtime_error("the other client cannot reach the X server");
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        const std::uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 1500, 20, 120, 60, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        xcb_map_window(connection_, window_);
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
        std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(xcb_key_symbols_get_keycode(symbols, kPrintSymbol), &std::free);
        xcb_key_symbols_free(symbols);
        if (!codes || *codes == XCB_NO_SYMBOL) throw std::runtime_error("the keyboard map has no Print key");
        for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_)); it.rem; xcb_screen_next(&it)) {
            std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
                xcb_request_check(connection_, xcb_grab_key_checked(connection_, 1, it.data->root, 0, *codes, XCB_GRAB_MODE_ASYNC,
                                                                     XCB_GRAB_MODE_ASYNC)),
                &std::free);
            if (error) throw std::runtime_error("the other client could not grab Print");
        }
        reader_.setInterval(5);
        QObject::connect(&reader_, &QTimer::timeout, [this] { readEvents(); });
        reader_.start();
    }
    ~KeyHoldingProgram() { xcb_disconnect(connection_); }

    int printPresses() const { return presses_; }

private:
    void readEvents() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7F) == XCB_KEY_PRESS) {
                ++presses_;
                xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
                xcb_flush(connection_);
            }
            std::free(event);
        }
    }

    xcb_connection_t* connection_ = xcb_connect(nullptr, nullptr);
    xcb_window_t window_ = 0;
    QTimer reader_;
    int presses_ = 0;
};

// The window that has the X server's keyboard focus, read on a connection of the test's own.
xcb_window_t serverFocus() {
    xcb_connection_t* connection = nuvlo::testing::qtXcbConnection();
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
    return reply ? reply->focus : XCB_NONE;
}

// How many pixels of `area` differ clearly from its top-left pixel (the background): text drawn.
int inkPixels(const QImage& image, const QRect& area) {
    const QColor background = image.pixelColor(area.topLeft());
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green()) +
                    std::abs(pixel.blue() - background.blue()) > 96) {
                ++ink;
            }
        }
    }
    return ink;
}

TEST(HotkeyRecorder, AKeyTheDesktopHoldsKeepsTheRecorderFocusedIsRefusedAndAnotherIsOffered) {
    QTemporaryDir folder;
    nuvlo::platform::UserDefaults defaults{folder.path().toStdString()};
    AppSettings settings{defaults};
    nuvlo::platformgui::X11GlobalHotkey hotkey(nuvlo::testing::qtXcbConnection());
    PermissionStore permissions{{[] { return true; }, {}}};
    IdleWindows windows;
    RecordingTelemetry telemetry;
    ShellDelegate delegate{{settings, hotkey, permissions, windows, telemetry, "app.nuvlo.test", {}, {}, {}, {}, {}, {}}};
    delegate.launch(nullptr);
    ASSERT_TRUE(hotkey.isGrabbed());
    KeyHoldingProgram windowManager;

    GeneralSettingsView view({settings, delegate, nullptr, telemetry, {"app.nuvlo.CaptureTest", "Nuvlo Capture", "/usr/bin/nuvlo-capture", {}}});
    view.resize(480, 360);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.beginHotkeyChange();
    HotkeyRecorderDialog* recorder = view.recorder();
    ASSERT_NE(recorder, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->holdsKeyboard() && recorder->isActiveWindow(); }, 5000))
        << "the recorder did not take the keyboard";
    const xcb_window_t recorderWindow = xcb_window_t(recorder->winId());
    auto shown = [&] { return recorder->findChild<QLabel*>("HotkeyCharacter")->text(); };
    auto* offer = recorder->findChild<QPushButton*>("HotkeyOfferButton");

    // Print reaches the recorder, not the program that holds it; it is refused as the desktop's.
    xdotool({"key", "Print"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->problemText().isEmpty(); }, 3000)) << "Print never reached the recorder";
    EXPECT_TRUE(recorder->problemText().contains("Print is taken by the desktop")) << recorder->problemText().toStdString();
    EXPECT_EQ(shown(), "Super+Shift+A");
    EXPECT_EQ(windowManager.printPresses(), 0);
    QTest::qWait(100);
    EXPECT_TRUE(recorder->isActiveWindow());
    EXPECT_EQ(serverFocus(), recorderWindow) << "the keyboard focus left the recorder";
    ASSERT_TRUE(recorder->offered().has_value());
    EXPECT_EQ(recorder->offered()->displayString(), "Ctrl+Print");
    EXPECT_TRUE(offer->isVisible());
    EXPECT_EQ(offer->text(), "Use Ctrl+Print");

    // What the user sees on the screen: the reason and the offer, drawn.
    QTest::qWait(100);
    const QRect onScreen(recorder->mapToGlobal(QPoint(0, 0)), recorder->size());
    const QImage picture = QGuiApplication::primaryScreen()->grabWindow(0, onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height()).toImage();
    const QString folderName = QStringLiteral(NUVLO_BUILD_DIR "/screenshots/Nuvlo_Capture");
    QDir().mkpath(folderName);
    picture.save(folderName + "/hotkey-recorder-key-taken.png");
    auto* problem = recorder->findChild<QLabel*>("HotkeyProblem");
    const qreal scale = picture.devicePixelRatio();
    auto inPicture = [&](QWidget* widget) {
        const QRect area(widget->mapTo(recorder, QPoint(0, 0)), widget->size());
        return QRect((area.topLeft() * scale), area.size() * scale).intersected(picture.rect());
    };
    EXPECT_GE(problem->height(), problem->heightForWidth(problem->width())) << "the reason is cut off";
    EXPECT_LE(problem->geometry().bottom(), offer->geometry().top()) << "the reason runs under the offer";
    EXPECT_GT(inkPixels(picture, inPicture(problem)), 200) << "the reason is not drawn";
    EXPECT_GT(inkPixels(picture, inPicture(offer)), 30) << "the offer is not drawn";

    // Later keys are recorded: the keyboard stayed with the recorder.
    xdotool({"key", "ctrl+alt+k"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() == "Ctrl+Alt+K"; }, 3000)) << shown().toStdString();
    EXPECT_TRUE(recorder->problemText().isEmpty());
    EXPECT_FALSE(offer->isVisible());

    // The offer, clicked, is taken.
    xdotool({"key", "Print"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return offer->isVisible(); }, 3000));
    const QPoint center = offer->mapToGlobal(offer->rect().center());
    xdotool({"mousemove", QString::number(center.x()), QString::number(center.y()), "click", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() == "Ctrl+Print"; }, 3000)) << shown().toStdString();

    // Applied, it is the program's hotkey; the recorder has let the keyboard go, so the other
    // program gets its Print again.
    xdotool({"mousemove", "0", "0"});
    QTest::mouseClick(recorder->findChild<QPushButton*>("ApplyButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->isVisible(); }, 3000));
    EXPECT_FALSE(recorder->holdsKeyboard());
    EXPECT_EQ(settings.captureHotkey().displayString(), "Ctrl+Print");
    EXPECT_TRUE(hotkey.isGrabbed());
    xdotool({"key", "Print"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return windowManager.printPresses() == 1; }, 3000));
}

}  // namespace
