// kit-webview: the module that holds the kit's use of Qt WebEngine, loaded when the first web
// view is shown (LateViewContract.h says why).
//
// Every view has an off-the-record profile of its own (nothing reaches the disk). Only http(s)
// pages are loaded or navigated to; a link that asks for a new window goes to the system browser
// when it is http(s) and the user's click asked for it, and nowhere otherwise: a page's script
// cannot open windows on its own. The page gets no permission (camera, location, ...), no
// clipboard, no file choosers and no context menu. The owner's script runs after a finished load only on
// a page of the owner's origin, so a redirect or a link to another site never runs it.
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "OrvaneUI/LateViews/LateViewContract.h"
#include "OrvaneUI/LateViews/Modules/WebEnginePermissions.h"

namespace orvane::ui {
namespace {

bool isWebScheme(const QUrl& url) { return url.scheme() == u"http" || url.scheme() == u"https"; }

QUrl originOf(const QUrl& url) {
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

class Page final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override { return isWebScheme(url); }
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }
};

class Backend final : public WebViewBackend {
public:
    Backend(QWidget* parent, WebViewSetup setup) : setup_(std::move(setup)), view_(new QWebEngineView(parent)) {
        auto* profile = new QWebEngineProfile;  // no storage name: off the record
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        auto* page = new Page(profile, view_);
        profile->setParent(page);  // released after the page that uses it
        using S = QWebEngineSettings;
        for (const auto attribute :
             {S::LocalContentCanAccessFileUrls, S::LocalContentCanAccessRemoteUrls, S::JavascriptCanOpenWindows,
              S::JavascriptCanAccessClipboard, S::JavascriptCanPaste, S::PluginsEnabled, S::ScreenCaptureEnabled,
              S::NavigateOnDropEnabled, S::AllowWindowActivationFromJavaScript}) {
            page->settings()->setAttribute(attribute, false);
        }
        page->settings()->setAttribute(S::WebRTCPublicInterfacesOnly, true);
        view_->setPage(page);
        view_->setContextMenuPolicy(Qt::NoContextMenu);
        denyEveryPermission(page);
        QObject::connect(page, &QWebEnginePage::newWindowRequested, view_, [this](QWebEngineNewWindowRequest& request) {
            const QUrl url = request.requestedUrl();
            // Only a window the user's own click asked for: a script opening them unprompted
            // would otherwise flood the desktop with browser windows.
            if (!request.isUserInitiated()) return;
            if (isWebScheme(url) && setup_.openExternally) setup_.openExternally(url);
        });
        QObject::connect(page, &QWebEnginePage::loadFinished, view_, [this, page](bool ok) { finished(page, ok); });
    }

    QWidget* widget() override { return view_; }

    void load(const QUrl& url) override {
        if (!isWebScheme(url)) return;
        view_->page()->load(url);
    }

private:
    void finished(QWebEnginePage* page, bool ok) {
        const QUrl shown = page->url();
        bool ran = false;
        if (ok && setup_.onMountedScript && setup_.scriptOrigin) {
            const std::optional<QString> script = setup_.onMountedScript();
            const QUrl origin = originOf(setup_.scriptOrigin());
            if (script && origin.isValid() && !origin.isEmpty() && originOf(shown) == origin) {
                page->runJavaScript(*script);
                ran = true;
            }
        }
        if (setup_.loaded) setup_.loaded(shown, ok, ran);
    }

    WebViewSetup setup_;
    QWebEngineView* view_;  // owned by its parent
};

WebViewBackend* create(QWidget* parent, WebViewSetup setup) { return new Backend(parent, std::move(setup)); }

const WebViewEntry kEntry{kLateViewInterfaceVersion, &create};

}  // namespace
}  // namespace orvane::ui

extern "C" Q_DECL_EXPORT const orvane::ui::WebViewEntry* orvaneLateWebViewEntry() { return &orvane::ui::kEntry; }
