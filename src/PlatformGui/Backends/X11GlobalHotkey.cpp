#include "PlatformGui/Backends/X11GlobalHotkey.h"
#include "PlatformGui/Hotkey/HotkeyText.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "NuvloRuntime/Logging.h"
#include "PlatformGui/PlatformGuiError.h"

namespace nuvlo::platformgui {

namespace {

constexpr std::uint32_t kNumLockSymbol = 0xFF7F;
constexpr std::uint8_t kBadAccess = 10;
// XKB's event kinds (the byte after the response type) that announce a new keyboard map.
constexpr std::uint8_t kXkbNewKeyboardNotify = 0;
constexpr std::uint8_t kXkbMapNotify = 1;

std::uint8_t xkbFirstEvent(xcb_connection_t* connection) {
    constexpr char kName[] = "XKEYBOARD";
    std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> reply(
        xcb_query_extension_reply(connection, xcb_query_extension(connection, sizeof kName - 1, kName), nullptr), &std::free);
    return reply && reply->present ? reply->first_event : 0;
}

xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        throw PlatformGuiError(PlatformGuiError::Code::unsupportedSession, "The application is not connected to an X server");
    }
    return x11->connection();
}

struct KeySymbolsDeleter {
    void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};
using KeySymbols = std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter>;

std::vector<std::uint8_t> keycodesOf(xcb_key_symbols_t* symbols, std::uint32_t keySymbol) {
    std::vector<std::uint8_t> keycodes;
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> found(xcb_key_symbols_get_keycode(symbols, keySymbol), &std::free);
    for (const xcb_keycode_t* code = found.get(); code && *code != XCB_NO_SYMBOL; ++code) keycodes.push_back(*code);
    return keycodes;
}

std::uint16_t maskOf(Qt::KeyboardModifiers modifiers) {
    std::uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier) mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier) mask |= XCB_MOD_MASK_4;  // Super on every common keymap
    return mask;
}

std::vector<std::uint32_t> roots(xcb_connection_t* connection) {
    std::vector<std::uint32_t> windows;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it)) windows.push_back(it.data->root);
    return windows;
}

}  // namespace

X11GlobalHotkey::X11GlobalHotkey(xcb_connection_t* connection)
    : connection_(connection ? connection : qtConnection()), xkbFirstEvent_(xkbFirstEvent(connection_)), context_(std::make_unique<QObject>()) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11GlobalHotkey::~X11GlobalHotkey() {
    if (auto* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
    release();
}

std::uint16_t X11GlobalHotkey::numLockMask() const {
    KeySymbols symbols(xcb_key_symbols_alloc(connection_));
    if (!symbols) return 0;
    const std::vector<std::uint8_t> numLockKeys = keycodesOf(symbols.get(), kNumLockSymbol);
    if (numLockKeys.empty()) return 0;
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> mapping(
        xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr), &std::free);
    if (!mapping) return 0;
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t keycode = keycodes[modifier * perModifier + i];
            if (keycode != 0 && std::find(numLockKeys.begin(), numLockKeys.end(), keycode) != numLockKeys.end()) {
                return std::uint16_t(1u << modifier);
            }
        }
    }
    return 0;
}

std::vector<X11GlobalHotkey::Grab> X11GlobalHotkey::grabsFor(const HotkeyChord& chord) const {
    KeySymbols symbols(xcb_key_symbols_alloc(connection_));
    if (!symbols) throw PlatformGuiError(PlatformGuiError::Code::unsupportedSession, "The X server's keyboard map cannot be read");
    const std::vector<std::uint8_t> keycodes = keycodesOf(symbols.get(), chord.keySymbol);
    const std::uint16_t modifiers = maskOf(chord.modifiers);
    const std::uint16_t numLock = numLockMask();
    const std::uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, numLock, std::uint16_t(numLock | XCB_MOD_MASK_LOCK)};
    std::vector<Grab> grabs;
    for (const std::uint32_t root : roots(connection_)) {
        for (const std::uint8_t keycode : keycodes) {
            for (std::size_t i = 0; i < std::size(locks); ++i) {
                if (i >= 2 && numLock == 0) break;  // no Num Lock on this keymap
                grabs.push_back({root, keycode, std::uint16_t(modifiers | locks[i])});
            }
        }
    }
    return grabs;
}

X11GlobalHotkey::GrabOutcome X11GlobalHotkey::makeGrabs(const std::vector<Grab>& grabs, std::uint8_t keyboardMode) {
    GrabOutcome outcome;
    std::vector<xcb_void_cookie_t> cookies;
    for (const Grab& grab : grabs) {
        cookies.push_back(
            xcb_grab_key_checked(connection_, 1, grab.root, grab.modifiers, grab.keycode, XCB_GRAB_MODE_ASYNC, keyboardMode));
    }
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(connection_, cookies[i]), &std::free);
        if (!error) {
            outcome.made.push_back(grabs[i]);
        } else if (error->error_code == kBadAccess) {
            outcome.taken = true;
        } else if (outcome.otherFailure.empty()) {
            outcome.otherFailure = "The X server refused the key grab (error " + std::to_string(error->error_code) + ")";
        }
    }
    return outcome;
}

void X11GlobalHotkey::grab(const HotkeyChord& chord) {
    chord_ = chord;
    try {
        holdKeysOf(chord);
    } catch (const PlatformGuiError&) {
        // Neither the old chord nor any part of the new one stays held.
        dropGrabs();
        throw;
    }
}

void X11GlobalHotkey::holdKeysOf(const HotkeyChord& chord) {
    const std::uint16_t modifiers = maskOf(chord.modifiers);
    // A key that types (a letter) is never taken from every other program; Print and the
    // function keys may be taken alone, as desktops' own shortcuts take them.
    if (modifiers == 0 && !isStandaloneKeySymbol(chord.keySymbol)) {
        throw PlatformGuiError(PlatformGuiError::Code::hotkeyTaken, "A system-wide hotkey needs at least one modifier");
    }
    const std::vector<Grab> wanted = grabsFor(chord);
    if (wanted.empty()) {
        throw PlatformGuiError(PlatformGuiError::Code::unsupportedSession,
                               "The keyboard has no key for the hotkey's symbol " + std::to_string(chord.keySymbol));
    }
    // The grabs held already stay as they are, and the new ones are made before the old ones go:
    // at no moment is a key of the chord free, so a press arriving meanwhile is still ours.
    std::vector<Grab> added;
    std::copy_if(wanted.begin(), wanted.end(), std::back_inserter(added),
                 [this](const Grab& grab) { return std::find(grabs_.begin(), grabs_.end(), grab) == grabs_.end(); });
    // The hotkey's grab freezes the keyboard at the chord (released on the program's next turn).
    GrabOutcome outcome = makeGrabs(added, XCB_GRAB_MODE_SYNC);
    if (outcome.taken || !outcome.otherFailure.empty()) {
        // Grabs that did succeed go again, so no part of the chord stays held by us.
        ungrab(outcome.made);
        if (outcome.taken) throw PlatformGuiError(PlatformGuiError::Code::hotkeyTaken, "Another program already uses this key combination");
        throw PlatformGuiError(PlatformGuiError::Code::unsupportedSession, outcome.otherFailure);
    }
    std::vector<Grab> dropped;
    std::copy_if(grabs_.begin(), grabs_.end(), std::back_inserter(dropped),
                 [&wanted](const Grab& grab) { return std::find(wanted.begin(), wanted.end(), grab) == wanted.end(); });
    ungrab(dropped);
    grabs_ = wanted;
    keycodes_.clear();
    for (const Grab& made : grabs_) {
        if (std::find(keycodes_.begin(), keycodes_.end(), made.keycode) == keycodes_.end()) keycodes_.push_back(made.keycode);
    }
    modifiers_ = modifiers;
    ignoredLocks_ = std::uint16_t(XCB_MOD_MASK_LOCK | numLockMask());
}

bool X11GlobalHotkey::isHeldByAnotherProgram(const HotkeyChord& chord) {
    if (chord_ && *chord_ == chord && !grabs_.empty()) return false;
    std::vector<Grab> wanted;
    try {
        wanted = grabsFor(chord);
    } catch (const PlatformGuiError&) {
        return false;  // no keyboard map to tell by
    }
    // A grab of ours on the same keys (another chord held now) is no other program's.
    std::erase_if(wanted, [this](const Grab& grab) { return std::find(grabs_.begin(), grabs_.end(), grab) != grabs_.end(); });
    // A probe never freezes the keyboard: nothing would let it go on if the key came meanwhile.
    const GrabOutcome outcome = makeGrabs(wanted, XCB_GRAB_MODE_ASYNC);
    ungrab(outcome.made);
    return outcome.taken;
}

void X11GlobalHotkey::ungrab(const std::vector<Grab>& grabs) {
    for (const Grab& grab : grabs) xcb_ungrab_key(connection_, grab.keycode, grab.root, grab.modifiers);
    xcb_flush(connection_);
}

void X11GlobalHotkey::release() {
    chord_.reset();
    dropGrabs();
}

void X11GlobalHotkey::dropGrabs() {
    if (grabs_.empty()) return;
    ungrab(std::exchange(grabs_, {}));
    keycodes_.clear();
    modifiers_ = 0;
}

void X11GlobalHotkey::keyboardMapDidChange() {
    if (!chord_) return;
    const HotkeyChord chord = *chord_;
    try {
        grab(chord);
    } catch (const PlatformGuiError& error) {
        // The chord stays asked for: a later map that has the key again brings the hotkey back.
        runtime::logError(*runtime::logger("X11GlobalHotkey"), error, "grabbing the hotkey on the new keyboard map");
    }
}

bool X11GlobalHotkey::isKeyboardMapChange(const void* message) const {
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7F;
    if (type == XCB_MAPPING_NOTIFY) return static_cast<const xcb_mapping_notify_event_t*>(message)->request != XCB_MAPPING_POINTER;
    if (xkbFirstEvent_ == 0 || type != xkbFirstEvent_) return false;
    const std::uint8_t xkbType = event->pad0;
    return xkbType == kXkbNewKeyboardNotify || xkbType == kXkbMapNotify;
}

bool X11GlobalHotkey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    if (chord_ && isKeyboardMapChange(message) && !regrabScheduled_) {
        // After Qt has seen the rest of the burst; the event itself stays Qt's too.
        regrabScheduled_ = true;
        QTimer::singleShot(0, context_.get(), [this] {
            regrabScheduled_ = false;
            keyboardMapDidChange();
        });
    }
    if (keycodes_.empty()) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_KEY_PRESS) return false;
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    if (std::find(keycodes_.begin(), keycodes_.end(), press->detail) == keycodes_.end()) return false;
    // Mouse-button bits and the lock modifiers do not change which chord this is.
    const std::uint16_t held = press->state & 0xFF & ~ignoredLocks_;
    if (held != modifiers_) return false;
    if (handler_) handler_();
    // The server holds back every key after the chord until told to go on: what the chord opens
    // on its next turn (the capture, which then takes the keyboard) gets the keys typed meanwhile
    // instead of the program that had the focus. Posted after the handler's own next-turn work.
    QTimer::singleShot(0, context_.get(), [this] {
        xcb_allow_events(connection_, XCB_ALLOW_ASYNC_KEYBOARD, XCB_CURRENT_TIME);
        xcb_flush(connection_);
    });
    return true;
}

}  // namespace nuvlo::platformgui
