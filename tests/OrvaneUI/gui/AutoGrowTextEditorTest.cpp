#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include "KitTestSupport.h"
#include "OrvaneUI/Fields/AutoGrowTextEditor.h"
#include "OrvaneUI/Style/KitColors.h"

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;

using AutoGrowTextEditorTest = KitTest;

// Pasting as the clipboard does it.
struct PastingEditor : AutoGrowTextEditor {
    using AutoGrowTextEditor::insertFromMimeData;
};

TEST_F(AutoGrowTextEditorTest, GrowsWithTypedLinesAndShrinksBack) {
    auto* editor = add(new AutoGrowTextEditor({}, QStringLiteral("Message")));
    std::vector<QString> edits;
    QObject::connect(editor, &AutoGrowTextEditor::textEdited, [&](const QString& text) { edits.push_back(text); });
    const int oneLine = editor->height();
    const qreal lineHeight = QFontMetricsF(editor->document()->defaultFont()).lineSpacing();
    // One line and 8 points above and below it.
    EXPECT_NEAR(oneLine, lineHeight + 16, 2);

    editor->setFocus();
    QTest::keyClicks(editor, "a");
    EXPECT_EQ(editor->height(), oneLine);  // the first character keeps one line
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "b");
    const int twoLines = editor->height();
    EXPECT_NEAR(twoLines - oneLine, lineHeight, 1.5);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_NEAR(editor->height() - twoLines, lineHeight, 1.5);  // an empty last line counts too
    EXPECT_EQ(editor->text(), "a\nb\n");
    EXPECT_EQ(edits.back(), "a\nb\n");
    for (int i = 0; i < 3; ++i) QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(editor->text(), "a");
    EXPECT_EQ(editor->height(), oneLine);

    // A wrap grows it as a line break does; a narrower editor wraps sooner.
    editor->setText(QString("word ").repeated(20).trimmed());
    QApplication::processEvents();
    const int wrapped = editor->height();
    EXPECT_GT(wrapped, twoLines - 1);
    window->resize(200, 400);
    QApplication::processEvents();
    EXPECT_GT(editor->height(), wrapped);
    EXPECT_EQ(editor->verticalScrollBar()->value(), 0);  // all of it shows; nothing is scrolled away
    editor->setText({});
    QApplication::processEvents();
    EXPECT_EQ(editor->height(), oneLine);
    EXPECT_EQ(edits.back(), "a");  // text set by the owner is not reported back as an edit
}

TEST_F(AutoGrowTextEditorTest, PromptShowsWhileEmptyAndLetsClicksThrough) {
    for (const bool dark : {false, true}) {
        QApplication::setPalette(kitPalette(dark));
        auto* editor = add(new AutoGrowTextEditor({}, QStringLiteral("Write a reply")));
        window->resize(260, 120);
        QApplication::processEvents();
        EXPECT_EQ(editor->placeholderText(), "Write a reply");
        EXPECT_EQ(editor->palette().color(QPalette::PlaceholderText), secondaryLabelColor());
        saveScreenshot(grabbed(editor), dark ? "auto-grow-editor-prompt-dark" : "auto-grow-editor-prompt-light");
        // A click on the prompt gives the editor the focus.
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 12));
        EXPECT_TRUE(editor->hasFocus());
        QTest::keyClicks(editor, "Two lines,");
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, "and the prompt is gone");
        saveScreenshot(grabbed(editor), dark ? "auto-grow-editor-text-dark" : "auto-grow-editor-text-light");
        delete editor;
    }

    // Without a prompt: nothing over the empty editor.
    auto* plain = add(new PastingEditor);
    EXPECT_FALSE(plain->prompt());
    EXPECT_TRUE(plain->placeholderText().isEmpty());

    // Pasted rich text arrives as plain text.
    QMimeData pasted;
    pasted.setHtml("<b>bold</b> text");
    pasted.setText("bold text");
    plain->insertFromMimeData(&pasted);
    EXPECT_EQ(plain->text(), "bold text");
    EXPECT_FALSE(plain->document()->toHtml().contains("font-weight:700"));
}

}  // namespace
