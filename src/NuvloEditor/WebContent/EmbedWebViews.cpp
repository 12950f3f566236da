// The only file of the module that includes Qt WebEngine (it is heavy to compile).
#include "NuvloEditor/WebContent/EmbedWebViews.h"

#include <QApplication>
#include <QChildEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QWheelEvent>

#include "NuvloEditor/LinkOpening.h"

namespace nuvlo::editor {

namespace {

// Our page: a transparent, borderless frame that fills the view. The frame may run the embed's
// scripts and open links in new windows (which we hand to the browser), but without
// allow-same-origin its document has an opaque origin, so those scripts cannot touch this page,
// and without allow-top-navigation they cannot navigate it.
constexpr auto kHostPage = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
html, body { margin: 0; padding: 0; width: 100%; height: 100%; overflow: hidden; background: transparent; }
iframe { display: block; border: 0; width: 100%; height: 100%; background: transparent; }
</style></head>
<body><iframe id="embed" sandbox="allow-scripts allow-popups allow-popups-to-escape-sandbox allow-presentation"
referrerpolicy="no-referrer"></iframe></body></html>)html";

// The frame's document around the embed's code: centred, transparent, no scroll bars.
constexpr auto kFrameHead =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
    "html, body { margin: 0; background: transparent; overflow: hidden; }"
    "body { width: 100%; display: flex; justify-content: center; }"
    "</style></head><body>";
constexpr auto kFrameTail = "</body></html>";

// The text as a JavaScript string literal: the code is data in the script, never script.
QString javaScriptString(const QString& text) {
    QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    json = json.mid(1, json.size() - 2);  // the one element of the array
    // Line and paragraph separators end a string literal in older JavaScript.
    return QString::fromUtf8(json).replace(QChar(0x2028), QStringLiteral("\\u2028"))
        .replace(QChar(0x2029), QStringLiteral("\\u2029"));
}

bool isWebScheme(const QUrl& url) { return url.scheme() == u"http" || url.scheme() == u"https"; }

// Requests for anything but the web and the page's own inline content are dropped, local
// files above all, whoever asks for them.
class RequestGate : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QString scheme = info.requestUrl().scheme();
        const bool allowed = isWebScheme(info.requestUrl()) || scheme == u"data" || scheme == u"blob" || scheme == u"about";
        if (!allowed) info.block(true);
    }
};

class EmbedPage : public QWebEnginePage {
public:
    EmbedPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
        connect(this, &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest& request) {
            // Never a second view: a web address goes to the browser, anything else nowhere.
            openLink(request.requestedUrl().toString());
        });
        connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
            setFeaturePermission(origin, feature, PermissionDeniedByUser);
        });
    }

    void loadHost() {
        hostLoadPending_ = true;
        setHtml(QString::fromUtf8(kHostPage));
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (isMainFrame && hostLoadPending_) {
            hostLoadPending_ = false;
            return true;
        }
        // Following a link would take the embed away. Scripts navigate by "link" too, so these
        // are not handed to the browser either: only a new-window request (which needs the
        // user's click) reaches it.
        if (isMainFrame || type == NavigationTypeLinkClicked) return false;
        // The frame's own document and what the embed frames itself (players, posts).
        return isWebScheme(url) || url.scheme() == u"about";
    }

    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
    bool hostLoadPending_ = false;
};

// The embed does not scroll: the wheel scrolls the post around it.
class WheelPassOn : public QObject {
public:
    WheelPassOn(QWidget* owner, QObject* parent) : QObject(parent), owner_(owner) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) {
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) child->installEventFilter(this);
        } else if (event->type() == QEvent::Wheel && owner_ && owner_->parentWidget()) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            QWidget* target = owner_->parentWidget();
            const QPointF position = target->mapFromGlobal(wheel->globalPosition());
            QWheelEvent passed(position, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                               wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
            QApplication::sendEvent(target, &passed);
            (void)watched;
            return true;
        }
        return false;
    }

private:
    QPointer<QWidget> owner_;
};

}  // namespace

struct EmbedWebViews::Engine {
    QWebEngineProfile profile;  // no storage name: off the record
    RequestGate gate;

    Engine() {
        profile.setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile.setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        profile.setUrlRequestInterceptor(&gate);
        auto* settings = profile.settings();
        using S = QWebEngineSettings;
        for (const auto attribute :
             {S::LocalContentCanAccessFileUrls, S::LocalContentCanAccessRemoteUrls, S::JavascriptCanOpenWindows,
              S::JavascriptCanAccessClipboard, S::JavascriptCanPaste, S::PluginsEnabled, S::PdfViewerEnabled,
              S::ScreenCaptureEnabled, S::NavigateOnDropEnabled, S::FocusOnNavigationEnabled,
              S::AllowWindowActivationFromJavaScript, S::DnsPrefetchEnabled, S::AutoLoadIconsForPage}) {
            settings->setAttribute(attribute, false);
        }
        settings->setAttribute(S::WebRTCPublicInterfacesOnly, true);
        settings->setAttribute(S::LocalStorageEnabled, false);
    }
};

EmbedWebViews::EmbedWebViews(int maxLive, QObject* parent)
    : QObject(parent), maxLive_(std::max(1, maxLive)) {}

EmbedWebViews::~EmbedWebViews() {
    // The pages go before their profile.
    while (!live_.empty()) {
        QWidget* view = live_.back().view;
        live_.pop_back();
        delete view;
    }
}

void EmbedWebViews::forget(QWidget* view) {
    std::erase_if(live_, [view](const Entry& entry) { return entry.view == view; });
}

bool EmbedWebViews::makeRoom() {
    if (liveCount() < maxLive_) return true;
    for (auto it = live_.begin(); it != live_.end(); ++it) {
        const QWidget* owner = it->owner;
        const bool offScreen = !owner || !owner->isVisible() || owner->visibleRegion().isEmpty();
        if (!offScreen) continue;
        Entry taken = std::move(*it);
        live_.erase(it);
        if (taken.callbacks.taken) taken.callbacks.taken();
        delete taken.view;
        return true;
    }
    return false;
}

QWidget* EmbedWebViews::acquire(QWidget* owner, const QString& markup, Callbacks callbacks) {
    if (!makeRoom()) return nullptr;
    // The web engine starts with the first embed shown, not with the program: it is large, and
    // most posts embed nothing.
    if (!engine_) engine_ = std::make_unique<Engine>();
    auto* view = new QWebEngineView(owner);
    view->setAttribute(Qt::WA_TranslucentBackground);
    auto* page = new EmbedPage(&engine_->profile, view);
    page->setBackgroundColor(Qt::transparent);
    view->setPage(page);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    view->installEventFilter(new WheelPassOn(owner, view));

    const QString frameDocument = QString::fromUtf8(kFrameHead) + markup + QString::fromUtf8(kFrameTail);
    const QString script =
        QStringLiteral("document.getElementById('embed').srcdoc = ") + javaScriptString(frameDocument) + QStringLiteral(";\n0");
    auto started = std::make_shared<bool>(false);
    connect(page, &QWebEnginePage::loadFinished, view, [page, script, started, loaded = callbacks.loaded](bool ok) {
        if (!ok || *started) return;
        *started = true;
        // Our scripts run in their own world: nothing on the page can reach or change them.
        page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [loaded](const QVariant&) {
            if (loaded) loaded();
        });
    });
    connect(view, &QObject::destroyed, this, [this, view] {
        forget(view);
        emit viewFreed();
    });
    live_.push_back(Entry{owner, view, std::move(callbacks)});
    page->loadHost();
    return view;
}

void EmbedWebViews::release(QWidget* view) { delete view; }

}  // namespace nuvlo::editor
