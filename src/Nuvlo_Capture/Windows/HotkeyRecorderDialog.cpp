#include "Nuvlo_Capture/Windows/HotkeyRecorderDialog.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

#include "Nuvlo_Capture/Shell/HotkeyRecorder.h"
#include "Nuvlo_Capture/Windows/SettingsForm.h"
#include "OrvaneUI/Style/KitColors.h"

namespace nuvlo::capture {

namespace {

// How often, and how many times, the sheet tries for the keyboard while its window is not mapped
// yet or another program holds the keyboard for a moment.
constexpr int kHoldRetryMilliseconds = 100;
constexpr int kHoldAttempts = 30;

}  // namespace

HotkeyRecorderDialog::HotkeyRecorderDialog(HotkeyValue initial, QWidget* parent, TakenElsewhere takenElsewhere)
    : QDialog(parent), recorded_(std::move(initial)), takenElsewhere_(std::move(takenElsewhere)) {
    setObjectName(QStringLiteral("HotkeyRecorder"));
    setWindowTitle(QStringLiteral("Customize Hotkey"));
    setFixedWidth(350);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->addWidget(makeTrailingRow(makeText(QStringLiteral("Customize Hotkey"), TextStyle::headline), nullptr));
    QLabel* hint = makeText(QStringLiteral("Type the hotkey you would like to start the capture process."),
                            TextStyle::footnote, true);
    hint->setWordWrap(true);
    column->addWidget(hint);

    auto* preview = new QFrame(this);
    preview->setObjectName(QStringLiteral("HotkeyPreview"));
    preview->setFrameShape(QFrame::Box);
    preview->setLineWidth(1);
    auto* previewRow = new QHBoxLayout(preview);
    previewRow->setContentsMargins(16, 6, 16, 6);
    previewRow->setSpacing(4);
    QFont previewFont = fontFor(TextStyle::title2);
    previewFont.setWeight(QFont::DemiBold);
    character_ = makeText(QString(), TextStyle::title2, false, preview);
    character_->setObjectName(QStringLiteral("HotkeyCharacter"));
    character_->setFont(previewFont);
    previewRow->addWidget(character_);
    column->addWidget(preview, 0, Qt::AlignHCenter);

    problem_ = makeText(QString(), TextStyle::footnote, true, this);
    problem_->setObjectName(QStringLiteral("HotkeyProblem"));
    problem_->setWordWrap(true);
    column->addWidget(problem_);
    offer_ = new QPushButton(this);
    offer_->setObjectName(QStringLiteral("HotkeyOfferButton"));
    offer_->hide();
    column->addWidget(offer_, 0, Qt::AlignLeft);
    connect(offer_, &QPushButton::clicked, this, [this] { takeOffer(); });

    holdRetry_ = new QTimer(this);
    holdRetry_->setInterval(kHoldRetryMilliseconds);
    connect(holdRetry_, &QTimer::timeout, this, [this] {
        if (++holdAttempts_ >= kHoldAttempts) holdRetry_->stop();  // the session gives no grab
        holdKeyboard();
    });

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* apply = buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::AcceptRole);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    apply->setObjectName(QStringLiteral("ApplyButton"));
    // Keys belong to the recorder: no button takes Return or Space.
    for (QPushButton* button : {cancel, apply, offer_}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    showRecorded();
}

QString HotkeyRecorderDialog::problemText() const { return problem_->text(); }

void HotkeyRecorderDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    holdAttempts_ = 0;
    holdKeyboard();
}

void HotkeyRecorderDialog::hideEvent(QHideEvent* event) {
    releaseKeyboardHold();
    QDialog::hideEvent(event);
}

void HotkeyRecorderDialog::holdKeyboard() {
    if (holdsKeyboard_ || !isVisible()) return;
    QWindow* window = windowHandle();
    // An active grab: keys go to this window whatever other programs hold, until it lets go or
    // is unmapped. It needs a mapped window, so early tries wait for the next one.
    if (window && window->isExposed() && window->setKeyboardGrabEnabled(true)) {
        holdsKeyboard_ = true;
        holdRetry_->stop();
        activateWindow();
        return;
    }
    if (!holdRetry_->isActive() && holdAttempts_ < kHoldAttempts) holdRetry_->start();
}

void HotkeyRecorderDialog::releaseKeyboardHold() {
    holdRetry_->stop();
    if (!holdsKeyboard_) return;
    holdsKeyboard_ = false;
    if (QWindow* window = windowHandle()) window->setKeyboardGrabEnabled(false);
}

std::optional<HotkeyValue> HotkeyRecorderDialog::freeVariantOf(const HotkeyValue& taken) const {
    // The same key with a modifier more, in the order people reach for them.
    for (const std::uint64_t extra : {HotkeyValue::kControl, HotkeyValue::kOption, HotkeyValue::kShift | HotkeyValue::kControl,
                                      HotkeyValue::kCommand, HotkeyValue::kControl | HotkeyValue::kOption}) {
        HotkeyValue variant = taken;
        variant.modifiers |= extra;
        if (variant.modifiers == taken.modifiers) continue;
        if (!takenElsewhere_(variant)) return variant;
    }
    return std::nullopt;
}

void HotkeyRecorderDialog::refuseTaken(const HotkeyValue& taken) {
    offered_ = freeVariantOf(taken);
    const QString name = QString::fromStdString(taken.displayString());
    QString text = QStringLiteral("%1 is taken by the desktop: another program holds it, so it would never start a capture. ").arg(name);
    if (offered_) {
        const QString offer = QString::fromStdString(offered_->displayString());
        text += QStringLiteral("Use %1, or press another combination.").arg(offer);
        offer_->setText(QStringLiteral("Use %1").arg(offer));
    } else {
        text += QStringLiteral("Press another combination.");
    }
    problem_->setText(text);
    offer_->setVisible(offered_.has_value());
}

void HotkeyRecorderDialog::takeOffer() {
    if (!offered_) return;
    recorded_ = *std::exchange(offered_, std::nullopt);
    problem_->clear();
    offer_->hide();
    showRecorded();
}

bool HotkeyRecorderDialog::event(QEvent* event) {
    // Tab and Backtab would move the focus instead of reaching the recorder.
    if (event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QDialog::event(event);
}

void HotkeyRecorderDialog::keyPressEvent(QKeyEvent* event) {
    event->accept();
    const HotkeyRecording recording = recordHotkey(event->key(), event->modifiers());
    switch (recording.outcome) {
        case HotkeyRecording::Outcome::recorded:
            if (takenElsewhere_ && takenElsewhere_(*recording.value)) {
                refuseTaken(*recording.value);
                break;
            }
            recorded_ = *recording.value;
            problem_->clear();
            offered_.reset();
            offer_->hide();
            break;
        case HotkeyRecording::Outcome::modifierOnly: break;
        case HotkeyRecording::Outcome::needsModifier:
            offered_.reset();
            offer_->hide();
            problem_->setText(QStringLiteral("Hold Ctrl, Alt or Super with the key."));
            break;
        case HotkeyRecording::Outcome::unsupportedKey:
            offered_.reset();
            offer_->hide();
            problem_->setText(QStringLiteral("Choose a key that types a letter, digit or sign, or Print or a function key."));
            break;
    }
    showRecorded();
}

void HotkeyRecorderDialog::showRecorded() {
    // Worded as everywhere else the hotkey is shown.
    character_->setText(QString::fromStdString(recorded_.displayString()));
    orvane::ui::setForegroundColor(character_, orvane::ui::accentColor());
    // The sheet's width is fixed; its height follows the wrapped reason and the offer.
    adjustSize();
}

}  // namespace nuvlo::capture
