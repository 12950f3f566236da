#pragma once

// The grouped form the settings pages are made of: sections with an optional header above and
// footer below a rounded box of rows, and the fonts and colours of their texts.

#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace nuvlo::capture {

class FormSection : public QWidget {
    Q_OBJECT

public:
    explicit FormSection(QWidget* parent = nullptr);

    void setHeader(QWidget* header);
    void setFooter(QWidget* footer);
    void addRow(QWidget* row);
    int rowCount() const noexcept { return rows_; }

private:
    QVBoxLayout* layout_;
    QWidget* box_;
    QVBoxLayout* boxLayout_;
    int rows_ = 0;
};

enum class TextStyle { body, headline, footnote, title, title2, title3, caption };

QFont fontFor(TextStyle style, bool bold = false);
// Plain text (never read as markup) in a style; secondary texts use the secondary label colour.
QLabel* makeText(const QString& text, TextStyle style = TextStyle::body, bool secondary = false,
                 QWidget* parent = nullptr);
// A horizontal row of `left`, a stretch and `right`.
QWidget* makeTrailingRow(QWidget* left, QWidget* right, QWidget* parent = nullptr);
// Where the session lets no program grab keys: how to bind `command` (the capture) to a key in
// the desktop's own keyboard settings, selectable so it can be copied. The settings page and the
// onboarding say it in the same words. Where the settings page can add it to the desktop's
// settings itself (`desktopSettings` names that desktop), it says so instead.
QLabel* makeDesktopShortcutHowTo(const QString& command, QWidget* parent = nullptr, const QString& desktopSettings = {});

}  // namespace nuvlo::capture
