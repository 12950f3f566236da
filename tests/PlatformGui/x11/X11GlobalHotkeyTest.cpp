#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <utility>
#include <vector>
#include <memory>
#include <stdexcept>

#include "PlatformGui/Backends/X11GlobalHotkey.h"
#include "PlatformGui/PlatformGuiError.h"
#include "PlatformGui/PlatformServices.h"
#include "PlatformGui/x11/X11Pattern.h"

namespace {

using namespace nuvlo::platformgui;

// Presses keys as a user would, through the XTEST extension of the test server.
void pressKeys(const QStringList& arguments) {
    QProcess xdotool;
    xdotool.start("xdotool", arguments);
    if (!xdotool.waitForFinished(10000) || xdotool.exitStatus() != QProcess::NormalExit || xdotool.exitCode() != 0) {
        throw std::runtime_error("xdotool failed (is it installed?): " + xdotool.readAllStandardError().toStdString());
    }
}

// Lets Qt read the server's events until `done` or the time runs out.
template <class Condition>
bool processEventsUntil(Condition done, int milliseconds = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Counts handler calls after each press; lets a quiet period pass for presses that must not count.
struct PressCounter {
    int count = 0;
    std::function<void()> handler() {
        return [this] { ++count; };
    }
    int afterPress(const QStringList& keys) {
        const int before = count;
        pressKeys(keys);
        processEventsUntil([&] { return count > before; }, 1500);
        return count - before;
    }
};

// A second X client, as another program on the desktop.
struct OtherClient {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    ~OtherClient() { xcb_disconnect(connection); }
    void grabEverywhere(std::uint32_t keySymbol, std::uint16_t modifiers) {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
        std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(xcb_key_symbols_get_keycode(symbols, keySymbol), &std::free);
        xcb_key_symbols_free(symbols);
        ASSERT_TRUE(codes && *codes != XCB_NO_SYMBOL);
        for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it)) {
            std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
                xcb_request_check(connection, xcb_grab_key_checked(connection, 1, it.data->root, modifiers, *codes,
                                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)),
                &std::free);
            ASSERT_FALSE(error) << "the other client could not grab";
        }
    }
};

TEST(X11GlobalHotkey, TheX11SessionGetsTheX11Hotkey) {
    auto services = loadPlatformServices();
    ASSERT_EQ(services.session, SessionKind::x11);
    EXPECT_NE(dynamic_cast<X11GlobalHotkey*>(services.hotkey.get()), nullptr);
}

TEST(X11GlobalHotkey, AGrabbedChordRunsTheHandlerWhateverTheLockKeys) {
    X11GlobalHotkey hotkey(nuvlo::testing::qtXcbConnection());
    PressCounter presses;
    hotkey.setPressedHandler(presses.handler());
    hotkey.grab({'a', Qt::MetaModifier | Qt::ShiftModifier});
    ASSERT_TRUE(hotkey.isGrabbed());

    EXPECT_EQ(presses.afterPress({"key", "super+shift+a"}), 1);
    // Other chords of the same key do not count.
    EXPECT_EQ(presses.afterPress({"key", "super+a"}), 0);
    EXPECT_EQ(presses.afterPress({"key", "ctrl+super+shift+a"}), 0);

    // With Num Lock on, and with Caps Lock on, the chord still fires.
    for (const char* lock : {"Num_Lock", "Caps_Lock"}) {
        SCOPED_TRACE(lock);
        pressKeys({"key", lock});
        EXPECT_EQ(presses.afterPress({"key", "super+shift+a"}), 1);
        pressKeys({"key", lock});
    }

    // A new chord replaces the old one.
    hotkey.grab({'k', Qt::ControlModifier | Qt::AltModifier});
    EXPECT_EQ(presses.afterPress({"key", "ctrl+alt+k"}), 1);
    EXPECT_EQ(presses.afterPress({"key", "super+shift+a"}), 0);

    hotkey.release();
    EXPECT_FALSE(hotkey.isGrabbed());
    EXPECT_EQ(presses.afterPress({"key", "ctrl+alt+k"}), 0);
}

TEST(X11GlobalHotkey, AChordAnotherProgramHoldsIsReportedTakenAndLeavesNothingGrabbed) {
    X11GlobalHotkey hotkey(nuvlo::testing::qtXcbConnection());
    PressCounter presses;
    hotkey.setPressedHandler(presses.handler());
    {
        OtherClient other;
        // The other program holds the chord only with Caps Lock on: one of our four grabs fails.
        other.grabEverywhere('j', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK);
        try {
            hotkey.grab({'j', Qt::ControlModifier | Qt::AltModifier});
            ADD_FAILURE() << "the grab of a taken chord succeeded";
        } catch (const PlatformGuiError& error) {
            EXPECT_EQ(error.code(), PlatformGuiError::Code::hotkeyTaken);
        }
        EXPECT_FALSE(hotkey.isGrabbed());
        EXPECT_EQ(presses.afterPress({"key", "ctrl+alt+j"}), 0);
    }
    // Make sure the server has handled everything we sent before the next client asks.
    xcb_connection_t* ours = nuvlo::testing::qtXcbConnection();
    std::free(xcb_get_input_focus_reply(ours, xcb_get_input_focus(ours), nullptr));
    // Once the other program is gone the chord is free, which also shows our failed attempt left
    // none of its grabs behind to collide with.
    OtherClient later;
    later.grabEverywhere('j', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
}

// What the hotkey recorder asks of a key the user pressed: does another program hold it? The test
// grab must leave nothing of ours behind, taken or not, and our own chord is no other program's.
TEST(X11GlobalHotkey, AKeyAnotherProgramHoldsIsToldApartAndTheTestLeavesNothingGrabbed) {
    constexpr std::uint32_t kPrint = 0xFF61;
    X11GlobalHotkey hotkey(nuvlo::testing::qtXcbConnection());
    hotkey.grab({'a', Qt::MetaModifier | Qt::ShiftModifier});
    {
        OtherClient windowManager;
        windowManager.grabEverywhere(kPrint, 0);
        struct Case {
            const char* name;
            HotkeyChord chord;
            bool held;
        };
        const Case cases[] = {
            {"Print, which the other program holds", {kPrint, Qt::NoModifier}, true},
            {"Ctrl+Print, which it does not", {kPrint, Qt::ControlModifier}, false},
            {"our own hotkey", {'a', Qt::MetaModifier | Qt::ShiftModifier}, false},
            {"a free letter chord", {'q', Qt::ControlModifier | Qt::AltModifier}, false},
        };
        for (int round = 0; round < 2; ++round) {  // asking twice gives the same answers
            for (const Case& c : cases) EXPECT_EQ(hotkey.isHeldByAnotherProgram(c.chord), c.held) << c.name << ", round " << round;
        }
        EXPECT_TRUE(hotkey.isGrabbed()) << "the question released our own hotkey";
    }
    xcb_connection_t* ours = nuvlo::testing::qtXcbConnection();
    std::free(xcb_get_input_focus_reply(ours, xcb_get_input_focus(ours), nullptr));
    // The chords asked about are free for a later program: none of the test grabs stayed.
    OtherClient later;
    later.grabEverywhere(kPrint, XCB_MOD_MASK_CONTROL);
    later.grabEverywhere('q', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    EXPECT_FALSE(hotkey.isHeldByAnotherProgram({kPrint, Qt::NoModifier})) << "the window manager is gone";
    EXPECT_TRUE(hotkey.isHeldByAnotherProgram({'q', Qt::ControlModifier | Qt::AltModifier}));
}

TEST(X11GlobalHotkey, ATypingKeyWithoutModifierIsNeverGrabbedButPrintAloneIs) {
    X11GlobalHotkey hotkey(nuvlo::testing::qtXcbConnection());
    EXPECT_THROW(hotkey.grab({'a', Qt::NoModifier}), PlatformGuiError);
    EXPECT_FALSE(hotkey.isGrabbed());

    // Print, the key desktops bind to screenshots, alone; Shift+Print is another chord.
    PressCounter presses;
    hotkey.setPressedHandler(presses.handler());
    hotkey.grab({0xff61, Qt::NoModifier});
    EXPECT_TRUE(hotkey.isGrabbed());
    EXPECT_EQ(presses.afterPress({"key", "Print"}), 1);
    EXPECT_EQ(presses.afterPress({"key", "shift+Print"}), 0);
    hotkey.release();
}

}  // namespace

namespace {

// Runs xmodmap; its standard output.
QString xmodmap(const QStringList& arguments) {
    QProcess process;
    process.start("xmodmap", arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw std::runtime_error("xmodmap failed (is x11-xserver-utils installed?): " + process.readAllStandardError().toStdString());
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The "keycode N = ..." lines of the server's map, by key code.
std::map<int, QString> keymapLines() {
    std::map<int, QString> lines;
    for (const QString& line : xmodmap({"-pke"}).split('\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.simplified().split(' ');
        if (parts.size() >= 3 && parts[0] == "keycode") lines[parts[1].toInt()] = line.simplified();
    }
    return lines;
}

// Puts the changed lines of the map back as they were.
struct KeymapRestorer {
    std::map<int, QString> saved = keymapLines();
    std::vector<int> changed;
    // A key after `keycode` that types nothing, for a symbol to move to; 0 where there is none.
    int spareKeyAfter(int keycode) const {
        for (const auto& [spare, line] : saved) {
            if (spare > keycode && line.endsWith('=')) return spare;
        }
        return 0;
    }
    ~KeymapRestorer() {
        QStringList arguments;
        for (const int keycode : changed) arguments << "-e" << saved.at(keycode);
        if (!arguments.isEmpty()) xmodmap(arguments);
    }
};

// Ctrl+Alt+J held by `hotkey` on its one key (`oldKey`), and a key that types nothing for "j" to
// move to (`spareKey`); `restorer` puts both keys back at the end.
void holdChordWithSpareKey(X11GlobalHotkey& hotkey, KeymapRestorer& restorer, int& oldKey, int& spareKey) {
    hotkey.grab({'j', Qt::ControlModifier | Qt::AltModifier});
    ASSERT_EQ(hotkey.grabbedKeycodes().size(), 1u);
    oldKey = hotkey.grabbedKeycodes().front();
    spareKey = restorer.spareKeyAfter(oldKey);
    ASSERT_NE(spareKey, 0) << "the test server's map has no key without symbols";
    restorer.changed = {oldKey, spareKey};
}

}  // namespace

TEST(X11GlobalHotkey, AfterTheKeyboardMapChangesTheChordIsGrabbedOnTheKeysOfItsSymbol) {
    X11GlobalHotkey hotkey(nuvlo::testing::qtXcbConnection());
    PressCounter presses;
    hotkey.setPressedHandler(presses.handler());
    KeymapRestorer restorer;
    int oldKey = 0;
    int spareKey = 0;
    ASSERT_NO_FATAL_FAILURE(holdChordWithSpareKey(hotkey, restorer, oldKey, spareKey));

    // "j" moves to the spare key; its old key now types nothing.
    xmodmap({"-e", QString("keycode %1 = j J").arg(spareKey), "-e", QString("keycode %1 =").arg(oldKey)});
    ASSERT_TRUE(processEventsUntil([&] { return hotkey.grabbedKeycodes() == std::vector<std::uint8_t>{std::uint8_t(spareKey)}; }))
        << "still grabbed on key " << int(hotkey.grabbedKeycodes().empty() ? 0 : hotkey.grabbedKeycodes().front());
    EXPECT_EQ(presses.afterPress({"key", "ctrl+alt+j"}), 1);

    // A map without the symbol leaves nothing grabbed; the next map that has it grabs it again.
    xmodmap({"-e", QString("keycode %1 =").arg(spareKey)});
    ASSERT_TRUE(processEventsUntil([&] { return !hotkey.isGrabbed(); }));
    xmodmap({"-e", QString("keycode %1 = j J").arg(oldKey)});
    ASSERT_TRUE(processEventsUntil([&] { return hotkey.grabbedKeycodes() == std::vector<std::uint8_t>{std::uint8_t(oldKey)}; }));
    EXPECT_EQ(presses.afterPress({"key", "ctrl+alt+j"}), 1);

    // A released hotkey is not grabbed again by a later change.
    hotkey.release();
    xmodmap({"-e", QString("keycode %1 = j J").arg(spareKey)});
    processEventsUntil([] { return false; }, 300);
    EXPECT_FALSE(hotkey.isGrabbed());
}

namespace {

// Run once, right after the X server has let go of the next key grab the code under test lets go.
std::function<void()> afterNextUngrab;

}  // namespace

// Every xcb_ungrab_key of this executable passes here first (a definition of the executable
// comes before the library's): a test can then act at the very moment a key is free.
extern "C" xcb_void_cookie_t xcb_ungrab_key(xcb_connection_t* connection, xcb_keycode_t key, xcb_window_t window, uint16_t modifiers) {
    using Ungrab = xcb_void_cookie_t (*)(xcb_connection_t*, xcb_keycode_t, xcb_window_t, uint16_t);
    static const auto library = reinterpret_cast<Ungrab>(dlsym(RTLD_NEXT, "xcb_ungrab_key"));
    const xcb_void_cookie_t cookie = library(connection, key, window, modifiers);
    if (const auto then = std::exchange(afterNextUngrab, nullptr)) {
        // A round trip: the server has handled the ungrab before the test goes on.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        then();
    }
    return cookie;
}

// The X server announces a new keyboard map whenever typing moves to another keyboard, mostly with
// the chord's own first modifier: the chord's key comes while the change is handled. A press at any
// moment of that handling still runs the handler, whether the map kept the chord's key or moved it.
TEST(X11GlobalHotkey, AChordPressedWhileTheKeyboardMapChangesIsNotLost) {
    X11GlobalHotkey hotkey(nuvlo::testing::qtXcbConnection());
    PressCounter presses;
    hotkey.setPressedHandler(presses.handler());
    KeymapRestorer restorer;
    int oldKey = 0;
    int spareKey = 0;
    ASSERT_NO_FATAL_FAILURE(holdChordWithSpareKey(hotkey, restorer, oldKey, spareKey));

    struct Case {
        const char* name;
        QStringList xmodmap;  // the change; none: the same map again, as another keyboard brings it
        int key;              // where "j" is after it
    };
    const Case cases[] = {
        {"a map that keeps the chord's key", {}, oldKey},
        {"a map that moves the chord to another key",
         {"-e", QString("keycode %1 = j J").arg(spareKey), "-e", QString("keycode %1 =").arg(oldKey)},
         spareKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.xmodmap.isEmpty()) xmodmap(c.xmodmap);
        const int before = presses.count;
        bool pressedMeanwhile = false;
        afterNextUngrab = [&] {
            pressedMeanwhile = true;
            pressKeys({"key", "ctrl+alt+j"});
        };
        hotkey.keyboardMapDidChange();
        afterNextUngrab = nullptr;
        if (!pressedMeanwhile) pressKeys({"key", "ctrl+alt+j"});
        EXPECT_TRUE(processEventsUntil([&] { return presses.count > before; }, 1500))
            << (pressedMeanwhile ? "pressed while a grab was let go" : "pressed after the change");
        // The change's own notices come through too: they leave the chord where it is and count
        // no press again.
        processEventsUntil([] { return false; }, 200);
        EXPECT_EQ(presses.count, before + 1);
        EXPECT_EQ(hotkey.grabbedKeycodes(), std::vector<std::uint8_t>{std::uint8_t(c.key)});
    }
    hotkey.release();
}
