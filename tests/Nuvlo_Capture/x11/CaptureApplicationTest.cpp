// The application object in this process, on the test X display: the menu's Quit ends the event
// loop with status 0 (the program's exit status), and the application is torn down cleanly
// right after.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "NuvloDeployment.h"
#include "Nuvlo_Capture/Program/CaptureApplication.h"
#include "Nuvlo_Capture/Shell/AppStorageKey.h"
#include "Nuvlo_Capture/Shell/ShellDelegate.h"
#include "Nuvlo_Capture/Shell/ShellSession.h"
#include "Nuvlo_Capture/Shell/TrayMenu.h"
#include "NuvloRuntime/Logging.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/Store/NuvloStoreError.h"
#include "support/CapturingSink.h"
#include "support/KeptSignIn.h"
#include "support/RunTask.h"

namespace {

TEST(CaptureApplication, QuitFromTheMenuEndsTheEventLoopWithStatusZero) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the application needs the test X display";
    auto application = std::make_unique<nuvlo::capture::CaptureApplication>();
    bool ready = false;
    QObject::connect(application.get(), &nuvlo::capture::CaptureApplication::ready, [&] { ready = true; });
    application->start();
    EXPECT_TRUE(ready);
    EXPECT_TRUE(application->isHotkeyActive());

    QAction* quit = application->trayMenu().menu()->findChild<QAction*>("StatusBarMenu-QuitButton");
    ASSERT_NE(quit, nullptr);
    QTimer::singleShot(0, quit, &QAction::trigger);
    // A second Quit while the loop is ending changes nothing.
    QTimer::singleShot(0, quit, &QAction::trigger);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // The program ends its process here; this test process goes on running events, so the
    // start-up (keyring, service) must be over before the objects it answers to are gone.
    const bool settled = nuvlo::testing::waitUntil(
        [&] { return application->session().runningTasks() == 0 && !application->nuvloStore().hasRunningTasks(); }, std::chrono::seconds(30));
    EXPECT_TRUE(settled) << "session tasks " << application->session().runningTasks();
    application.reset();
}

TEST(CaptureApplication, TheMenuShowsTheHotkeyHeldNow) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the application needs the test X display";
    ASSERT_TRUE(nuvlo::testing::keepSignIn(true));
    auto application = std::make_unique<nuvlo::capture::CaptureApplication>();
    application->start();
    ASSERT_TRUE(application->isHotkeyActive());
    QMenu* menu = application->trayMenu().menu();
    auto captureShortcut = [&] {
        QAction* capture = menu->findChild<QAction*>("StatusBarMenu-CaptureButton");
        return capture ? capture->shortcut().toString(QKeySequence::PortableText) : QStringLiteral("(no capture item)");
    };
    // Loaded, so no change of the store rebuilds the menu for the hotkey's sake.
    ASSERT_TRUE(nuvlo::testing::waitUntil([&] { return !application->session().isLoading() && captureShortcut() == "Meta+Shift+A"; },
                                          std::chrono::seconds(10)))
        << captureShortcut().toStdString();
    QTest::qWait(200);

    // A new hotkey shows at once, without waiting for some change of the store.
    const nuvlo::capture::HotkeyValue before = application->settings().captureHotkey();
    application->settings().setCaptureHotkey({nuvlo::capture::HotkeyValue::kControl | nuvlo::capture::HotkeyValue::kShift, "9"});
    application->delegate().hotkeyDidChange();
    EXPECT_TRUE(nuvlo::testing::waitUntil([&] { return captureShortcut() == "Ctrl+Shift+9"; }, std::chrono::seconds(2)))
        << captureShortcut().toStdString();

    // While the recorder is open no hotkey is held, and none is shown.
    application->delegate().hotkeyWillBeginChange();
    EXPECT_TRUE(nuvlo::testing::waitUntil([&] { return captureShortcut().isEmpty(); }, std::chrono::seconds(2)))
        << captureShortcut().toStdString();
    application->delegate().hotkeyWillCancelChange();
    EXPECT_TRUE(nuvlo::testing::waitUntil([&] { return captureShortcut() == "Ctrl+Shift+9"; }, std::chrono::seconds(2)));

    application->settings().setCaptureHotkey(before);
    application->delegate().hotkeyDidChange();
    const bool settled = nuvlo::testing::waitUntil(
        [&] { return application->session().runningTasks() == 0 && !application->nuvloStore().hasRunningTasks(); }, std::chrono::seconds(30));
    EXPECT_TRUE(settled);
    application.reset();
}

// A failure the store publishes is written to the program's log (standard error), never to
// standard output.
TEST(CaptureApplication, AStoreErrorGoesToTheLogAndNothingToStandardOutput) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the application needs the test X display";
    auto application = std::make_unique<nuvlo::capture::CaptureApplication>();
    application->start();
    auto sink = std::make_shared<nuvlo::testing::CapturingSink>();
    nuvlo::runtime::addLogSink(sink);
    ::testing::internal::CaptureStdout();
    application->nuvloStore().error.set(nuvlo::store::NuvloStoreError::invalidWorkspaceID("w-gone"));
    const std::string written = ::testing::internal::GetCapturedStdout();
    nuvlo::runtime::removeLogSink(sink);
    EXPECT_EQ(written, "");
    const auto records = sink->records();
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const nuvlo::testing::CapturingSink::Record& record) {
        return record.level == spdlog::level::err && record.logger == "NuvloCapture" && record.text.find("NuvloStore error") != std::string::npos;
    })) << records.size() << " records";
    const bool settled = nuvlo::testing::waitUntil(
        [&] { return application->session().runningTasks() == 0 && !application->nuvloStore().hasRunningTasks(); }, std::chrono::seconds(30));
    EXPECT_TRUE(settled);
    application.reset();
}

// The icon an X window carries for task bars and window switchers (_NET_WM_ICON): its largest
// picture, or a null image when it has none.
QImage windowIconOf(const QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return {};
    const char name[] = "_NET_WM_ICON";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr), &std::free);
    if (!atom || atom->atom == XCB_NONE) return {};
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, xcb_window_t(window.winId()), atom->atom, XCB_ATOM_CARDINAL, 0, 1 << 22),
                               nullptr),
        &std::free);
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    const std::size_t count = std::size_t(xcb_get_property_value_length(reply.get())) / 4;
    QImage largest;
    // Pictures one after the other: width, height, then ARGB pixels row by row.
    for (std::size_t at = 0; at + 2 <= count;) {
        const std::uint32_t width = values[at], height = values[at + 1];
        if (width == 0 || height == 0 || at + 2 + std::size_t(width) * height > count) break;
        if (int(width) > largest.width()) {
            largest = QImage(int(width), int(height), QImage::Format_ARGB32);
            for (std::uint32_t y = 0; y < height; ++y) {
                for (std::uint32_t x = 0; x < width; ++x) largest.setPixel(int(x), int(y), values[at + 2 + y * width + x]);
            }
        }
        at += 2 + std::size_t(width) * height;
    }
    return largest;
}

// The program names itself to the desktop by its application ID (the desktop entry the install
// writes), and its windows carry its mark: the corner brackets and the white spark on blue,
// drawn for each size the window manager gets.
TEST(CaptureApplication, TheProgramNamesItsDesktopEntryAndItsWindowsCarryItsMark) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the application needs the test X display";
    auto application = std::make_unique<nuvlo::capture::CaptureApplication>();
    EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), nuvlo::deployment::applicationID);
    // The mark comes once the start's own work is done, before any window of the program's.
    application->start();
    ASSERT_TRUE(nuvlo::testing::waitUntil([] { return !QGuiApplication::windowIcon().isNull(); }, std::chrono::seconds(5)))
        << "the application has no window icon";

    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QImage carried;
    ASSERT_TRUE(nuvlo::testing::waitUntil([&] { return !(carried = windowIconOf(window)).isNull(); }, std::chrono::seconds(5)))
        << "the window carries no icon";
    ASSERT_GE(carried.width(), 32);

    // The largest picture the window carries and the icon's own small sizes, side by side.
    const int sides[] = {16, 24, 32};
    QImage sheet(carried.width() + 16 + 72, std::max(carried.height(), 72), QImage::Format_ARGB32);
    sheet.fill(Qt::lightGray);
    {
        QPainter painter(&sheet);
        painter.drawImage(0, 0, carried);
        int y = 0;
        for (const int side : sides) {
            painter.drawImage(carried.width() + 16, y, QGuiApplication::windowIcon().pixmap(QSize(side, side), 1.0).toImage());
            y += side;
        }
    }
    const QString folder = QStringLiteral(NUVLO_BUILD_DIR "/screenshots/Nuvlo_Capture");
    QDir().mkpath(folder);
    sheet.save(folder + QStringLiteral("/window-icon.png"));

    struct Sample {
        const char* name;
        QImage image;
    };
    std::vector<Sample> samples{{"carried by the window", carried}};
    for (const int side : sides) {
        samples.push_back({"drawn at its size", QGuiApplication::windowIcon().pixmap(QSize(side, side), 1.0).toImage()});
    }
    for (const Sample& sample : samples) {
        const QImage& image = sample.image;
        SCOPED_TRACE(std::string(sample.name) + " " + std::to_string(image.width()));
        ASSERT_FALSE(image.isNull());
        const auto at = [&](double x, double y) {
            return image.pixelColor(std::min(image.width() - 1, int(x * image.width())), std::min(image.height() - 1, int(y * image.height())));
        };
        EXPECT_EQ(at(0, 0).alpha(), 0) << "the corner outside the rounded square";
        const QColor spark = at(0.5, 0.5);
        EXPECT_GT(spark.red(), 230) << spark.name().toStdString();
        EXPECT_GT(spark.green(), 230);
        EXPECT_GT(spark.blue(), 230);
        // Above the spark, between the top brackets: the blue ground.
        const QColor ground = at(0.5, 0.14);
        EXPECT_EQ(ground.alpha(), 255);
        EXPECT_GT(ground.blue(), 180) << ground.name().toStdString();
        EXPECT_GT(ground.blue() - ground.red(), 80) << ground.name().toStdString();
    }
    window.hide();
    const bool settled = nuvlo::testing::waitUntil(
        [&] { return application->session().runningTasks() == 0 && !application->nuvloStore().hasRunningTasks(); }, std::chrono::seconds(30));
    EXPECT_TRUE(settled);
    application.reset();
}

}  // namespace
