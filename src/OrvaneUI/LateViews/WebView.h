#pragma once

// A web page in a widget. It loads its URL (http or https only) each time the URL is set, also
// when it is the same, and after every finished load on a page of the configured origin (the
// URL's own unless set otherwise) runs the configured script. Qt WebEngine is loaded when the
// first web view is shown; the page runs in an off-the-record profile, and links that ask for a
// new window open in the system browser when they are http(s).

#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "OrvaneUI/LateViews/LateView.h"
#include "OrvaneUI/LateViews/LateViewContract.h"
#include "OrvaneUI/Style/KitSupport.h"

namespace orvane::ui {

class WebView : public LateView {
    Q_OBJECT

public:
    using Config = SwiftUIWebViewConfig;

    explicit WebView(std::optional<QUrl> url = std::nullopt, QWidget* parent = nullptr);
    ~WebView() override;

    WebView& onMountedScript(QString script);
    const std::shared_ptr<Config>& config() const noexcept { return config_; }

    // A fresh load of `url` (none loads nothing); applied once the view is shown.
    void setUrl(std::optional<QUrl> url);
    // The origin whose pages run the script; the URL's own origin by default.
    void setScriptOrigin(QUrl origin) { scriptOrigin_ = std::move(origin); }
    void setLinkOpener(std::function<void(const QUrl&)> opener) { opener_ = std::move(opener); }

    WebViewBackend* backend() const noexcept { return backend_.get(); }

signals:
    void loadFinished(const QUrl& url, bool finished, bool scriptRan);

protected:
    QWidget* makeInner() override;

private:
    std::shared_ptr<Config> config_ = std::make_shared<Config>();
    std::optional<QUrl> url_;
    std::optional<QUrl> scriptOrigin_;
    std::function<void(const QUrl&)> opener_;
    std::unique_ptr<WebViewBackend> backend_;
};

}  // namespace orvane::ui
