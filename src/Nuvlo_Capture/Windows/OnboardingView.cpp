#include "Nuvlo_Capture/Windows/OnboardingView.h"

#include <algorithm>
#include <tuple>

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

#include "Nuvlo_Capture/Shell/AppStorageKey.h"
#include "Nuvlo_Capture/Shell/PermissionStore.h"
#include "Nuvlo_Capture/Shell/ShellTelemetry.h"
#include "Nuvlo_Capture/Windows/Artwork.h"
#include "Nuvlo_Capture/Windows/LogoView.h"
#include "Nuvlo_Capture/Windows/SettingsForm.h"
#include "Nuvlo_Capture/Windows/WindowStore.h"
#include "NuvloAuth/WebAuthenticationSessionError.h"
#include "OrvaneUI/Style/Animation.h"
#include "OrvaneUI/Buttons/AsyncButton.h"
#include "OrvaneUI/Buttons/ButtonSize.h"
#include "OrvaneUI/Buttons/CircularProgressView.h"
#include "OrvaneUI/Buttons/FilledButtonStyle.h"
#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"
#include "OrvaneUI/Buttons/TextButtonStyle.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/TimingCurve.h"
#include "OrvaneUI/Desktop/WindowHelpers.h"

namespace nuvlo::capture {

namespace {

using namespace std::chrono_literals;

// A picture that fills its frame, keeping its proportions and cut at the frame.
class FillPicture final : public QWidget {
public:
    FillPicture(Artwork artwork, qreal cornerRadius, QWidget* parent = nullptr)
        : QWidget(parent), renderer_(artworkPath(artwork)), cornerRadius_(cornerRadius) {
        artworkPixmap(artwork, QSize(1, 1));  // registers the resources
        renderer_.load(artworkPath(artwork));
    }

    QSize sizeHint() const override { return renderer_.defaultSize(); }
    bool hasHeightForWidth() const override { return cornerRadius_ > 0; }
    int heightForWidth(int width) const override {
        const QSize natural = renderer_.defaultSize();
        return natural.width() > 0 ? width * natural.height() / natural.width() : width;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
        painter.setClipPath(clip);
        const QSizeF natural = renderer_.defaultSize();
        if (natural.isEmpty()) return;
        const qreal scale = std::max(width() / natural.width(), height() / natural.height());
        const QSizeF drawn = natural * scale;
        renderer_.render(&painter, QRectF(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn));
    }

private:
    mutable QSvgRenderer renderer_;
    qreal cornerRadius_;
};

}  // namespace

OnboardingView::OnboardingView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), deps_(std::move(dependencies)) {
    setObjectName(QStringLiteral("OnboardingView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    pages_ = new QStackedWidget(this);
    row->addWidget(pages_, 3);
    auto* cover = new FillPicture(Artwork::onboardingCover, 0, this);
    cover->setObjectName(QStringLiteral("OnboardingCover"));
    cover->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    row->addWidget(cover, 4);

    // The sign-in page.
    auto* signIn = new QWidget;
    signIn->setObjectName(QStringLiteral("SignInPage"));
    auto* signInColumn = new QVBoxLayout(signIn);
    signInColumn->setContentsMargins(40, 16, 40, 16);
    signInColumn->addStretch(1);
    signInLogo_ = new LogoView({64, 0.1, 0}, signIn);
    signInColumn->addWidget(signInLogo_, 0, Qt::AlignHCenter);
    signInColumn->addStretch(1);
    QLabel* title = makeText(QStringLiteral("Log in"), TextStyle::title, false, signIn);
    signInColumn->addWidget(title, 0, Qt::AlignHCenter);
    signInColumn->addSpacing(10);
    // A sign-in the service no longer accepted brings this page back without the user's doing:
    // it says why, rather than leave the user to guess.
    signedOutNotice_ = makeText(QString::fromLatin1(kSignedOutText), TextStyle::body, true, signIn);
    signedOutNotice_->setObjectName(QStringLiteral("SignedOutNotice"));
    signedOutNotice_->setWordWrap(true);
    signedOutNotice_->setAlignment(Qt::AlignHCenter);
    signedOutNotice_->hide();
    signInColumn->addWidget(signedOutNotice_);
    signInColumn->addSpacing(10);
    orvane::ui::FilledButtonStyle filled;
    filled.size = orvane::ui::ButtonSize::large;
    filled.block = true;
    // Drawn at the button's small size, in the label's white: the ring's own 50-point default
    // would fall outside the 16-point frame and leave the pending button a blank bar.
    auto* spinner = new orvane::ui::CircularProgressView;
    spinner->size(16).lineWidth(2).strokeColor(Qt::white);
    spinner->setFixedSize(16, 16);
    loginButton_ = new orvane::ui::AsyncButton(QStringLiteral("Log in with browser"), std::nullopt,
                                               [this] { return loginWithBrowser(); }, spinner, signIn);
    loginButton_->buttonStyle(filled);
    // The browser's own failures (none could be opened, the page was never finished) are worded
    // for the user; everything else keeps the kit's wording.
    loginButton_->errorMessage([](const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const auth::WebAuthenticationSessionError& browser) {
            return QString::fromUtf8(browser.what());
        } catch (...) {
            return orvane::ui::AsyncButton::defaultErrorMessage(error);
        }
    });
    loginButton_->setObjectName(QStringLiteral("LoginWithBrowserButton"));
    loginButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    signInColumn->addWidget(loginButton_);
    signInColumn->addSpacing(4);
    // While the sign-in waits on the browser the button only spins: say where the user goes on.
    signInStatus_ = makeText(QStringLiteral("The sign-in page is open in your browser: continue there."), TextStyle::footnote, true, signIn);
    signInStatus_->setObjectName(QStringLiteral("SignInStatus"));
    signInStatus_->setWordWrap(true);
    signInStatus_->setAlignment(Qt::AlignHCenter);
    signInStatus_->hide();
    signInColumn->addWidget(signInStatus_);
    // A browser that never comes back (closed tab, wrong profile) would otherwise hold the
    // button until the sign-in's time limit: the user calls it off and clicks again.
    orvane::ui::TextButtonStyle plain;
    plain.block = true;
    cancelSignIn_ = plain.makeBody(QStringLiteral("Cancel"), [this] { cancelSignIn(); }, signIn);
    cancelSignIn_->setObjectName(QStringLiteral("CancelSignInButton"));
    cancelSignIn_->hide();
    signInColumn->addWidget(cancelSignIn_);
    connect(loginButton_, &orvane::ui::AsyncButton::runningChanged, this, [this](bool running) {
        if (running) signedOutNotice_->hide();
        signInStatus_->setVisible(running);
        cancelSignIn_->setVisible(running);
        // The keyboard follows the control that can act (the disabled button has lost it):
        // Cancel while pending, the page's button after.
        if (running) cancelSignIn_->setFocus();
        else focusPageButton();
    });
    restartHint_ = makeText(QStringLiteral("No response? Try to restart the browser."), TextStyle::footnote, true, signIn);
    restartHint_->setObjectName(QStringLiteral("RestartBrowserHint"));
    restartHint_->hide();
    signInColumn->addWidget(restartHint_, 0, Qt::AlignHCenter);
    signInColumn->addStretch(1);

    // Our own text with the site's two links; the links open in the browser through the shell.
    const QString site = deps_.publicSite.toString(QUrl::FullyEncoded | QUrl::StripTrailingSlash);
    consent_ = new QLabel(signIn);
    consent_->setObjectName(QStringLiteral("ConsentText"));
    consent_->setTextFormat(Qt::RichText);
    consent_->setText(QStringLiteral("By clicking <b>Log in with browser</b> above, you acknowledge that you have read and "
                                     "understood, and agree to <a href=\"%1/terms\">Nuvlo's Terms of service</a> and "
                                     "<a href=\"%1/privacy\">Privacy Policy</a>.")
                          .arg(site.toHtmlEscaped()));
    consent_->setWordWrap(true);
    consent_->setAlignment(Qt::AlignHCenter);
    consent_->setFont(fontFor(TextStyle::footnote));
    consent_->setOpenExternalLinks(false);
    consent_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    orvane::ui::setForegroundColor(consent_, orvane::ui::secondaryLabelColor());
    connect(consent_, &QLabel::linkActivated, this, [this](const QString& link) { activateConsentLink(QUrl(link)); });
    signInColumn->addWidget(consent_);
    signInColumn->addStretch(1);
    pages_->addWidget(signIn);

    // The welcome page.
    auto* welcome = new QWidget;
    welcome->setObjectName(QStringLiteral("WelcomePage"));
    auto* welcomeColumn = new QVBoxLayout(welcome);
    welcomeColumn->setContentsMargins(40, 16, 40, 16);
    welcomeLogo_ = new LogoView({24, 0.1, 0}, welcome);
    welcomeColumn->addWidget(welcomeLogo_, 0, Qt::AlignLeft);
    welcomeColumn->addStretch(1);
    QLabel* greeting = makeText(QStringLiteral("Welcome to Nuvlo Capture"), TextStyle::title2, false, welcome);
    greeting->setFont(fontFor(TextStyle::title2, true));
    greeting->setAlignment(Qt::AlignHCenter);
    greeting->setWordWrap(true);
    greeting->setContentsMargins(20, 0, 20, 0);
    welcomeColumn->addWidget(greeting);
    auto* guideBlock = new QWidget(welcome);
    auto* guideColumn = new QVBoxLayout(guideBlock);
    guideColumn->setContentsMargins(8, 12, 8, 12);
    auto* guide = new FillPicture(Artwork::captureGuide, 8, guideBlock);
    guide->setObjectName(QStringLiteral("CaptureGuide"));
    guide->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* shadow = new QGraphicsDropShadowEffect(guide);
    shadow->setColor(QColor(0, 0, 0, 84));
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 0);
    guide->setGraphicsEffect(shadow);
    guideColumn->addWidget(guide);
    QLabel* tip = makeText(QString(), TextStyle::body, false, guideBlock);
    tip->setObjectName(QStringLiteral("CaptureTip"));
    tip_ = tip;
    updateTip();
    tip->setWordWrap(true);
    tip->setAlignment(Qt::AlignHCenter);
    guideColumn->addWidget(tip);
    if (!deps_.desktopShortcutCommand.isEmpty()) {
        shortcutHint_ = makeDesktopShortcutHowTo(deps_.desktopShortcutCommand, guideBlock, deps_.desktopShortcutSettings);
        shortcutHint_->setObjectName(QStringLiteral("DesktopShortcutHint"));
        shortcutHint_->setAlignment(Qt::AlignHCenter);
        shortcutHint_->hide();
        guideColumn->addWidget(shortcutHint_);
    }
    welcomeColumn->addWidget(guideBlock);
    // The sign-in page's style: a push button tinted with the accent was drawn by the desktop's
    // style as a lightened gradient, its white label on it at about 2:1.
    getStarted_ = filled.makeBody(QStringLiteral("Get started"), [this] { getStarted(); }, welcome);
    getStarted_->setObjectName(QStringLiteral("GettingStartedButton"));
    getStarted_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* buttonHolder = new QWidget(welcome);
    auto* buttonLayout = new QVBoxLayout(buttonHolder);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->addWidget(getStarted_);
    welcomeColumn->addWidget(buttonHolder);
    welcomeColumn->addStretch(1);
    pages_->addWidget(welcome);

    // The welcome page's parts come in one after another.
    struct Step {
        QWidget* widget;
        std::chrono::milliseconds delay;
        std::chrono::milliseconds duration;
    };
    for (const Step& step : std::vector<Step>{{greeting, 0ms, 1500ms}, {guideBlock, 1000ms, 1000ms}, {buttonHolder, 2000ms, 1000ms}}) {
        QWidget* widget = step.widget;
        auto* effect = new QGraphicsOpacityEffect(widget);
        effect->setOpacity(1);
        widget->setGraphicsEffect(effect);
        entrances_.push_back({effect, step.delay, step.duration});
    }
    orvane::ui::autoActivationPolicy(this);
    subscription_ = deps_.store.subscribeChanges([this] { userInfoChanged(); });
    userInfoChanged();
    signInLogo_->startAnimation();
    welcomeLogo_->startAnimation();
}

bool OnboardingView::isShowingRestartHint() const { return restartHint_->isVisible(); }

bool OnboardingView::isShowingSignInStatus() const { return signInStatus_->isVisible(); }

bool OnboardingView::isShowingSignedOutNotice() const { return !signedOutNotice_->isHidden(); }

bool OnboardingView::isShowingDesktopShortcutHint() const { return shortcutHint_ && shortcutHint_->isVisible(); }

std::vector<QUrl> OnboardingView::consentLinks() const {
    const QString site = deps_.publicSite.toString(QUrl::FullyEncoded | QUrl::StripTrailingSlash);
    return {QUrl(site + QStringLiteral("/terms")), QUrl(site + QStringLiteral("/privacy"))};
}

void OnboardingView::activateConsentLink(const QUrl& link) {
    // Only the two links of our own text, and only as web addresses.
    const auto links = consentLinks();
    if (std::find(links.begin(), links.end(), link) == links.end()) return;
    if (link.scheme() != QLatin1String("https") && link.scheme() != QLatin1String("http")) return;
    if (deps_.openURL) deps_.openURL(link);
}

void OnboardingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Every opening starts on the sign-in page and moves on at once when a user is signed in.
    showWelcome_ = false;
    forgetRestartHint();
    pages_->setCurrentIndex(0);
    lastUserState_.reset();
    userInfoChanged();
    focusPageButton();
}

void OnboardingView::forgetRestartHint() {
    hintTimers_.clear();
    restartHint_->hide();
}

void OnboardingView::focusPageButton() {
    // The page's button takes the keyboard, so Space and Return work on either page (the focus
    // would otherwise stay on the hidden page's button, or nowhere after a reopening).
    (showWelcome_ ? static_cast<QWidget*>(getStarted_) : static_cast<QWidget*>(loginButton_->body()))->setFocus();
}

void OnboardingView::userInfoChanged() {
    const auto state = deps_.store.userInfo();
    const bool loaded = state.state() == orvane::essentials::LoadableState::loaded;
    const auto user = deps_.store.signedInUser();
    const bool welcome = user.has_value();
    // The user's state as a whole: a new user, or a user gone, is a change even when both are
    // loaded.
    const std::string shown = std::to_string(static_cast<int>(state.state())) + '\n' + (user ? user->id : std::string());
    if (loaded && lastUserState_ != shown) restartHint_->hide();
    lastUserState_ = shown;
    if (!welcome && !loginButton_->isRunning()) signedOutNotice_->setVisible(deps_.store.signedOutByService());
    if (welcome) signedOutNotice_->hide();
    if (welcome == showWelcome_) return;
    showWelcome_ = welcome;
    // The hint answers a sign-in the user is waiting for on this page; one that ended while the
    // other page was shown must not greet the user when the sign-in page comes back (after a
    // logout, before any click).
    forgetRestartHint();
    pages_->setCurrentIndex(welcome ? 1 : 0);
    focusPageButton();
    if (welcome) {
        updateTip();
        showDesktopShortcutHintOnce();
        startWelcomeEntrance();
    }
}

QString OnboardingView::tipText(const QString& hotkey) {
    // The user cannot press "the hotkey" without knowing it: the page names it when the program
    // holds it (where the desktop binds it, the shortcut hint below says how).
    if (hotkey.isEmpty()) return QStringLiteral("Click the icon in the tray, or press the hotkey, and take your first capture now!");
    return QStringLiteral("Click the icon in the tray, or press %1, and take your first capture now!").arg(hotkey);
}

void OnboardingView::updateTip() {
    // Read whenever the page comes up: the key may have been changed in the settings meanwhile.
    const QString hotkey =
        deps_.desktopShortcutCommand.isEmpty() ? QString::fromStdString(deps_.settings.captureHotkey().displayString()) : QString();
    tip_->setText(tipText(hotkey));
}

void OnboardingView::showDesktopShortcutHintOnce() {
    if (!shortcutHint_) return;
    // Counted as said only when the user can see it: the page also comes up before the window
    // is shown (a signed-in user when the view is built).
    const bool show = isVisible() && !deps_.settings.desktopShortcutHintShown();
    shortcutHint_->setVisible(show);
    if (show) deps_.settings.setDesktopShortcutHintShown(true);
}

void OnboardingView::startWelcomeEntrance() {
    entranceStart_ = orvane::ui::animationClock(this).now();
    tickEntrance();
}

void OnboardingView::tickEntrance() {
    if (!entranceStart_) return;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(orvane::ui::animationClock(this).now() - *entranceStart_);
    for (const Entrance& entrance : entrances_) {
        const double progress = std::clamp(static_cast<double>((elapsed - entrance.delay).count()) / static_cast<double>(entrance.duration.count()), 0.0, 1.0);
        // Ease in: slow at first.
        entrance.effect->setOpacity(progress * progress);
    }
    if (elapsed < 3000ms) entranceFrame_ = orvane::ui::animationClock(this).schedule(16ms, [this] { tickEntrance(); });
}

QCoro::Task<void> OnboardingView::loginWithBrowser() {
    QPointer<OnboardingView> self(this);
    // Never cancelled: it fires after a finished sign-in too, when only the hidden sign-in page
    // would show it.
    hintTimers_.push_back(orvane::ui::animationClock(this).schedule(kRestartHintDelay, [self] {
        if (!self) return;
        QTimer::singleShot(0, self.data(), [self] {
            if (self) self->restartHint_->setVisible(true);
        });
    }));
    auto signingIn = deps_.store.loginViaBrowser(kCallbackScheme);
    try {
        co_await std::move(signingIn);
    } catch (const auth::WebAuthenticationSessionError& error) {
        // The user's own Cancel needs no alert; every other end of the browser step does.
        if (error.kind() != auth::WebAuthenticationSessionError::Kind::cancelled) throw;
        co_return;
    }
    if (!self) co_return;
    deps_.telemetry.track("LOG_IN", {{"username", deps_.telemetry.usernameOrUnknown()}});
}

void OnboardingView::cancelSignIn() {
    if (!loginButton_->isRunning()) return;
    // The hint answers the sign-in called off here, not the next one.
    forgetRestartHint();
    deps_.store.cancelBrowserSignIn();
}

void OnboardingView::getStarted() {
    window()->close();
    if (!deps_.permissions.isScreenRecordingPermissionAllowed.get() && deps_.openWindow) {
        deps_.openWindow(AppWindow::permissionRequest);
    }
}

}  // namespace nuvlo::capture
