/*
 * Hands a URL, a script and callbacks to the web backend that makeInner() creates, and turns its
 * reports of finished loads into the loadFinished signal. The callbacks read the fields when they
 * are called, so a script, origin or opener set later still takes effect.
 */
#include "OrvaneUI/LateViews/WebView.h"

#include <QDesktopServices>
#include <QPointer>

namespace orvane::ui {

WebView::WebView(std::optional<QUrl> url, QWidget* parent)
    : LateView(parent), url_(std::move(url)), opener_([](const QUrl& link) { QDesktopServices::openUrl(link); }) {}

WebView::~WebView() = default;

WebView& WebView::onMountedScript(QString script) {
    config_->onMountedScript = std::move(script);
    return *this;
}

void WebView::setUrl(std::optional<QUrl> url) {
    url_ = std::move(url);
    if (backend_ && url_) backend_->load(*url_);
}

QWidget* WebView::makeInner() {
    const auto& entry = webViewModule().entry<WebViewEntry>();
    QPointer<WebView> self(this);
    WebViewSetup setup;
    // Shares ownership of the config, so unlike the callbacks below it needs no check that the
    // view still exists.
    setup.onMountedScript = [config = config_] { return config->onMountedScript; };
    setup.scriptOrigin = [self] {
        if (!self) return QUrl();
        return self->scriptOrigin_ ? *self->scriptOrigin_ : self->url_.value_or(QUrl());
    };
    setup.openExternally = [self](const QUrl& link) {
        if (self && self->opener_) self->opener_(link);
    };
    setup.loaded = [self](const QUrl& url, bool finished, bool scriptRan) {
        if (self) emit self->loadFinished(url, finished, scriptRan);
    };
    backend_.reset(entry.create(this, std::move(setup)));
    if (url_) backend_->load(*url_);
    return backend_->widget();
}

}  // namespace orvane::ui
