#include "Nuvlo_Capture/Windows/HotkeyRecorderDialog.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Nuvlo_Capture/Shell/HotkeyRecorder.h"
#include "Nuvlo_Capture/Windows/SettingsForm.h"
#include "OrvaneUI/Style/KitColors.h"

namespace nuvlo::capture {

HotkeyRecorderDialog::HotkeyRecorderDialog(HotkeyValue initial, QWidget* parent)
    : QDialog(parent), recorded_(std::move(initial)) {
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

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* apply = buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::AcceptRole);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    apply->setObjectName(QStringLiteral("ApplyButton"));
    // Keys belong to the recorder: no button takes Return or Space.
    for (QPushButton* button : {cancel, apply}) {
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
            recorded_ = *recording.value;
            problem_->clear();
            break;
        case HotkeyRecording::Outcome::modifierOnly: break;
        case HotkeyRecording::Outcome::needsModifier:
            problem_->setText(QStringLiteral("Hold Ctrl, Alt or Super with the key."));
            break;
        case HotkeyRecording::Outcome::unsupportedKey:
            problem_->setText(QStringLiteral("Choose a key that types a letter, digit or sign, or Print or a function key."));
            break;
    }
    showRecorded();
}

void HotkeyRecorderDialog::showRecorded() {
    // Worded as everywhere else the hotkey is shown.
    character_->setText(QString::fromStdString(recorded_.displayString()));
    orvane::ui::setForegroundColor(character_, orvane::ui::accentColor());
}

}  // namespace nuvlo::capture
