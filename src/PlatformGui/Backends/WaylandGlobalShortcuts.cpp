#include "PlatformGui/Backends/WaylandGlobalShortcuts.h"

#include <QCoroTask>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <chrono>

#include "NuvloRuntime/Logging.h"
#include "PlatformGui/Backends/WaylandPortalRequest.h"
#include "PlatformGui/PlatformGuiError.h"

namespace nuvlo::platformgui {
namespace {

// One entry of the portal's shortcut list: (s id, a{sv} properties).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

}  // namespace
}  // namespace nuvlo::platformgui

Q_DECLARE_METATYPE(nuvlo::platformgui::PortalShortcut)

namespace nuvlo::platformgui {
namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

const QString kDesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
constexpr std::chrono::seconds kAnswerTimeout{60};  // binding may show the desktop's dialog

void registerTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        return true;
    }();
    (void)registered;
}

QString keyName(std::uint32_t keySymbol) {
    if (keySymbol >= 'A' && keySymbol <= 'Z') return QString(QChar(char16_t(keySymbol - 'A' + 'a')));
    if ((keySymbol >= 'a' && keySymbol <= 'z') || (keySymbol >= '0' && keySymbol <= '9')) return QString(QChar(char16_t(keySymbol)));
    if (keySymbol == 0x20) return QStringLiteral("space");
    if (keySymbol == 0xff61) return QStringLiteral("Print");
    if (keySymbol >= 0xffbe && keySymbol <= 0xffe0) return u'F' + QString::number(keySymbol - 0xffbe + 1);  // F1..F35
    return {};
}

QList<PortalShortcut> captureShortcuts(const QString& trigger) {
    QVariantMap properties{{QStringLiteral("description"), QStringLiteral("Capture the screen")}};
    if (!trigger.isEmpty()) properties.insert(QStringLiteral("preferred_trigger"), trigger);
    return {PortalShortcut{QString::fromLatin1(WaylandGlobalShortcuts::kShortcutId), properties}};
}

}  // namespace

QString portalTrigger(const HotkeyChord& chord) {
    const QString key = keyName(chord.keySymbol);
    if (key.isEmpty()) return {};
    QStringList parts;
    if (chord.modifiers.testFlag(Qt::ControlModifier)) parts << QStringLiteral("CTRL");
    if (chord.modifiers.testFlag(Qt::AltModifier)) parts << QStringLiteral("ALT");
    if (chord.modifiers.testFlag(Qt::ShiftModifier)) parts << QStringLiteral("SHIFT");
    if (chord.modifiers.testFlag(Qt::MetaModifier)) parts << QStringLiteral("LOGO");
    parts << key;
    return parts.join(u'+');
}

WaylandGlobalShortcuts::WaylandGlobalShortcuts(QDBusConnection bus, QString portalService)
    : bus_(std::move(bus)), service_(std::move(portalService)) {
    registerTypes();
}

WaylandGlobalShortcuts::~WaylandGlobalShortcuts() {
    release();
    if (listening_) {
        bus_.disconnect(QString(), kDesktopPath, kShortcutsInterface, QStringLiteral("Activated"), this,
                        SLOT(onActivated(QDBusMessage)));
    }
}

bool WaylandGlobalShortcuts::portalOffersShortcuts() const {
    if (!offersShortcuts_) {
        QDBusMessage question = QDBusMessage::createMethodCall(service_, kDesktopPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                               QStringLiteral("Get"));
        question << kShortcutsInterface << QStringLiteral("version");
        // Asked once at start-up; a portal that is starting may take a moment.
        const QDBusMessage answer = bus_.isConnected() ? bus_.call(question, QDBus::Block, 5000) : QDBusMessage();
        offersShortcuts_ = answer.type() == QDBusMessage::ReplyMessage;
        if (!*offersShortcuts_) {
            runtime::logger("PlatformGui")->info("No global shortcut portal ({}); the desktop's own shortcut runs \"{}\"",
                                                 answer.errorName().toStdString(), kCaptureCommand);
        }
    }
    return *offersShortcuts_;
}

QString WaylandGlobalShortcuts::desktopShortcutCommand() const {
    return portalOffersShortcuts() ? QString() : QString::fromLatin1(kCaptureCommand);
}

void WaylandGlobalShortcuts::grab(const HotkeyChord& chord) {
    if (!portalOffersShortcuts()) {
        throw PlatformGuiError(PlatformGuiError::Code::unsupportedSession,
                               std::string("The desktop gives programs no global shortcut: bind a shortcut to \"") + kCaptureCommand +
                                   "\" in its keyboard settings");
    }
    release();
    listen();
    bind(portalTrigger(chord), generation_);
}

// The slot takes the whole message: with the signal's typed arguments (object path, string,
// integer, map) Qt 6.4 at times refused the subscription without a reason, and the capture key
// then did nothing. Any sender here; the portal's is checked as each signal comes.
void WaylandGlobalShortcuts::listen() {
    if (listening_) return;
    listening_ = bus_.connect(QString(), kDesktopPath, kShortcutsInterface, QStringLiteral("Activated"), this,
                              SLOT(onActivated(QDBusMessage)));
    if (!listening_) {
        throw PlatformGuiError(PlatformGuiError::Code::serviceUnavailable,
                               "Cannot listen for the shortcut portal's Activated signal: " + bus_.lastError().message().toStdString());
    }
}

void WaylandGlobalShortcuts::release() {
    ++generation_;
    if (!session_.isEmpty()) {
        const QDBusMessage close = QDBusMessage::createMethodCall(service_, session_, QStringLiteral("org.freedesktop.portal.Session"),
                                                                  QStringLiteral("Close"));
        bus_.call(close, QDBus::NoBlock);
    }
    session_.clear();
    bound_ = false;
}

namespace {

// Whether a portal answer's shortcut list (a(sa{sv})) holds the capture shortcut.
bool listsShortcut(const QVariant& shortcuts) {
    if (!shortcuts.canConvert<QDBusArgument>()) return false;
    const auto listed = qdbus_cast<QList<PortalShortcut>>(shortcuts.value<QDBusArgument>());
    return std::any_of(listed.begin(), listed.end(),
                       [](const PortalShortcut& shortcut) { return shortcut.id == QLatin1String(WaylandGlobalShortcuts::kShortcutId); });
}

// Whether a BindShortcuts answer says the desktop holds a key for the capture shortcut: it lists
// the shortcut with the key's description. GNOME 48's backend answers 2 ("other failure") even
// after the shell has grabbed the key it lists there, and then delivers the key's presses; a
// failure that lists no key (or a cancelled dialog, 1) stays a failure.
bool answerHoldsCaptureKey(const PortalResponse& answer) {
    if (answer.response == 0) return true;
    if (answer.response != 2) return false;
    const QVariant shortcuts = answer.results.value(QStringLiteral("shortcuts"));
    if (!shortcuts.canConvert<QDBusArgument>()) return false;
    const auto listed = qdbus_cast<QList<PortalShortcut>>(shortcuts.value<QDBusArgument>());
    return std::any_of(listed.begin(), listed.end(), [](const PortalShortcut& shortcut) {
        return shortcut.id == QLatin1String(WaylandGlobalShortcuts::kShortcutId) &&
               !shortcut.properties.value(QStringLiteral("trigger_description")).toString().isEmpty();
    });
}

void closeSession(const QDBusConnection& bus, const QString& service, const QString& session) {
    bus.call(QDBusMessage::createMethodCall(service, session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")),
             QDBus::NoBlock);
}

// CreateSession, then BindShortcuts; each call's answer arrives as its request's Response.
// `self` may go away while an answer is awaited: everything it owns is read only after a check.
QCoro::Task<void> bindSession(QPointer<WaylandGlobalShortcuts> self, QDBusConnection bus, QString service, QString trigger,
                              std::function<bool()> stillWanted, std::function<void(QString)> adopt,
                              std::function<void(bool, QString)> finish) {
    const QList<PortalShortcut> shortcuts = captureShortcuts(trigger);

    WaylandPortalRequest creating(bus);
    QDBusMessage create = QDBusMessage::createMethodCall(service, kDesktopPath, kShortcutsInterface, QStringLiteral("CreateSession"));
    create << QVariantMap{{QStringLiteral("handle_token"), creating.token()},
                          {QStringLiteral("session_handle_token"), QString::fromLatin1(WaylandGlobalShortcuts::kSessionToken)},
                          {QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts)}};
    const QDBusMessage created = co_await WaylandPortalRequest::call(bus, create);
    if (!self || !stillWanted()) co_return;
    if (created.type() == QDBusMessage::ErrorMessage) {
        finish(false, created.errorName() + ": " + created.errorMessage());
        co_return;
    }
    creating.follow(created.arguments().value(0).value<QDBusObjectPath>().path());
    const std::optional<PortalResponse> sessionAnswer = co_await creating.response(kAnswerTimeout);
    const QString session = sessionAnswer ? sessionAnswer->results.value(QStringLiteral("session_handle")).toString() : QString();
    if (!self || !stillWanted()) {
        if (!session.isEmpty()) closeSession(bus, service, session);
        co_return;
    }
    if (!sessionAnswer || sessionAnswer->response != 0 || session.isEmpty()) {
        finish(false, sessionAnswer ? QStringLiteral("the desktop declined the shortcut session (response %1)").arg(sessionAnswer->response)
                                    : QStringLiteral("the desktop did not answer the shortcut session"));
        co_return;
    }
    adopt(session);
    // KDE Plasma 5.27 binds the shortcuts given with the session at once and lists them in its
    // answer; its BindShortcuts only opens the desktop's shortcut settings, which would pop up
    // at every start. Where the answer lists none, binding them is the second step.
    if (listsShortcut(sessionAnswer->results.value(QStringLiteral("shortcuts")))) {
        finish(true, {});
        co_return;
    }

    WaylandPortalRequest binding(bus);
    QDBusMessage bindCall = QDBusMessage::createMethodCall(service, kDesktopPath, kShortcutsInterface, QStringLiteral("BindShortcuts"));
    bindCall << QVariant::fromValue(QDBusObjectPath(session)) << QVariant::fromValue(shortcuts) << QString()
             << QVariantMap{{QStringLiteral("handle_token"), binding.token()}};
    const QDBusMessage bound = co_await WaylandPortalRequest::call(bus, bindCall);
    if (!self || !stillWanted()) co_return;
    if (bound.type() == QDBusMessage::ErrorMessage) {
        finish(false, bound.errorName() + ": " + bound.errorMessage());
        co_return;
    }
    binding.follow(bound.arguments().value(0).value<QDBusObjectPath>().path());
    const std::optional<PortalResponse> bindAnswer = co_await binding.response(kAnswerTimeout);
    if (!self || !stillWanted()) co_return;
    if (!bindAnswer || !answerHoldsCaptureKey(*bindAnswer)) {
        finish(false, bindAnswer ? QStringLiteral("the desktop declined the shortcut (response %1)").arg(bindAnswer->response)
                                 : QStringLiteral("the desktop did not answer the binding"));
        co_return;
    }
    finish(true, {});
}

}  // namespace

// Runs on after grab() returns. A later grab or release makes this binding moot: its session is
// closed and its answers dropped, so only the newest chord stays bound.
void WaylandGlobalShortcuts::bind(QString trigger, unsigned generation) {
    QPointer<WaylandGlobalShortcuts> self(this);
    auto stillWanted = [self, generation] { return self && self->generation_ == generation; };
    auto adopt = [self](QString session) { self->session_ = std::move(session); };
    auto finish = [self](bool bound, QString why) {
        if (!bound) runtime::logger("PlatformGui")->error("The capture shortcut could not be bound: {}", why.toStdString());
        self->bound_ = bound;
        emit self->bindingFinished(bound);
    };
    auto running = bindSession(self, bus_, service_, std::move(trigger), stillWanted, adopt, finish);
}

void WaylandGlobalShortcuts::onActivated(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2) return;
    const QString session = arguments.at(0).value<QDBusObjectPath>().path();
    const QString shortcutId = arguments.at(1).toString();
    if (!bound_ || session != session_ || shortcutId != QLatin1String(kShortcutId)) return;
    // Only the portal's own signal counts: another program on the bus could send one alike.
    const QDBusReply<QString> portal = bus_.interface()->serviceOwner(service_);
    if (!portal.isValid() || portal.value() != message.service()) return;
    if (handler_) handler_();
}

}  // namespace nuvlo::platformgui
