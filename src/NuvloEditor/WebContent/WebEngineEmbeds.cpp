// webengine-embeds: the module that holds every use of Qt WebEngine, loaded by
// EmbedWebEngineModule when the first embed needs a live view (EmbedWebEngine.h says why).
//
// Every embed page runs in one off-the-record profile (nothing reaches the disk), without access
// to local files, and shows the embed's code inside a sandboxed frame of a page of ours: the code
// is handed to that frame as data and runs in an opaque origin, so it can reach neither our page
// nor the program. The page never navigates away and links followed inside it go nowhere; links
// that ask for a new window go to the program's link opener; other windows, dialogs, permissions
// and file choosers are refused.
#include "NuvloEditor/WebContent/EmbedWebEngine.h"
#include "OrvaneUI/LateViews/Modules/WebEnginePermissions.h"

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

#include <memory>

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
    EmbedPage(QWebEngineProfile* profile, const EmbedWebEngineHost& host, QObject* parent) : QWebEnginePage(profile, parent) {
        connect(this, &QWebEnginePage::newWindowRequested, this, [openLink = host.openLink](QWebEngineNewWindowRequest& request) {
            // Never a second view: the program opens a web address in the browser, anything else nowhere.
            if (openLink) openLink(request.requestedUrl());
        });
        orvane::ui::denyEveryPermission(this);  // an embed asks for nothing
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

class WebEngineEmbeds final : public EmbedWebEngine {
public:
    explicit WebEngineEmbeds(EmbedWebEngineHost host) : host_(std::move(host)) {
        profile_.setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile_.setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        profile_.setUrlRequestInterceptor(&gate_);
        auto* settings = profile_.settings();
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

    QWidget* makeView(QWidget* owner, const QString& markup, std::function<void()> loaded) override {
        auto* view = new QWebEngineView(owner);
        view->setAttribute(Qt::WA_TranslucentBackground);
        auto* page = new EmbedPage(&profile_, host_, view);
        page->setBackgroundColor(Qt::transparent);
        view->setPage(page);
        view->setContextMenuPolicy(Qt::NoContextMenu);

        const QString frameDocument = QString::fromUtf8(kFrameHead) + markup + QString::fromUtf8(kFrameTail);
        const QString script = QStringLiteral("document.getElementById('embed').srcdoc = ") +
                               javaScriptString(frameDocument) + QStringLiteral(";\n0");
        auto started = std::make_shared<bool>(false);
        QObject::connect(page, &QWebEnginePage::loadFinished, view, [page, script, started, loaded = std::move(loaded)](bool ok) {
            if (!ok || *started) return;
            *started = true;
            // Our scripts run in their own world: nothing on the page can reach or change them.
            page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [loaded](const QVariant&) {
                if (loaded) loaded();
            });
        });
        page->loadHost();
        return view;
    }

private:
    EmbedWebEngineHost host_;
    RequestGate gate_;           // outlives the profile that calls it
    QWebEngineProfile profile_;  // no storage name: off the record
};

EmbedWebEngine* create(EmbedWebEngineHost host) { return new WebEngineEmbeds(std::move(host)); }

constexpr EmbedWebEngineEntry kEntry{kEmbedWebEngineInterfaceVersion, &create};

}  // namespace
}  // namespace nuvlo::editor

extern "C" Q_DECL_EXPORT const nuvlo::editor::EmbedWebEngineEntry* nuvloEmbedWebEngineEntry() { return &nuvlo::editor::kEntry; }
