// A drag inside the block editor on a real X display, through Qt's own drag and drop: the
// selected inline-code chip dragged further along the text moves there, chip and code intact.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include "NuvloEditor/BlockEditor/InlineCodeAttachment.h"
#include "NuvloEditor/BlockEditor/NuvloEditor.h"

namespace nuvlo::editor {
namespace {

using core::NuvloBlock;
using core::NuvloElement;

TEST(BlockEditorDrag, AChipDraggedInsideTheEditorMovesThere) {
    NuvloEditorStore store(std::make_unique<SharedTextContentStorage>(
        std::vector<NuvloBlock>{NuvloBlock::TextBlock{
            .id = "p",
            .elements = {NuvloElement::TextElement{"a", "Call "},
                         NuvloElement::TextElement{"b", "init()", NuvloElement::ElementType::inlineCode},
                         NuvloElement::TextElement{"c", " now and then later"}}}},
        16));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* editor = new NuvloEditor(store);
    editor->fillsHeight(true);
    layout->addWidget(editor);
    window.resize(520, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TTextView* view = editor->textView();
    QWidget* viewport = view->viewport();
    view->setFocus();

    QTextCursor chip(store.document());
    chip.setPosition(5);
    chip.setPosition(6, QTextCursor::KeepAnchor);
    view->setTextCursor(chip);
    QTextCursor at(store.document());
    at.setPosition(5);
    const QPoint grab = view->cursorRect(at).center() + QPoint(20, 0);
    at.movePosition(QTextCursor::End);
    const QPoint drop = view->cursorRect(at).center() + QPoint(2, 0);

    // The drag runs its own event loop from the first move past the drag distance; the rest of
    // the gesture arrives inside it.
    bool released = false;
    QTimer::singleShot(200, viewport, [&] {
        QTest::mouseMove(viewport, (grab + drop) / 2);
        QTest::mouseMove(viewport, drop);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, drop);
        released = true;
    });
    QTest::mousePress(viewport, Qt::LeftButton, {}, grab);
    QTest::mouseMove(viewport, grab + QPoint(QApplication::startDragDistance() + 4, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return released; }, 5000));
    QApplication::processEvents();

    const QString text = store.document()->toRawText();
    EXPECT_EQ(text, QStringLiteral("Call  now and then later") + QChar::ObjectReplacementCharacter);
    QTextCursor moved(store.document());
    moved.setPosition(int(text.size()));
    const auto attachment = InlineCodeAttachment::of(moved.charFormat());
    ASSERT_TRUE(attachment);
    EXPECT_EQ(AttachmentView(&*attachment).attributedText(), QStringLiteral("init()"));
}

}  // namespace
}  // namespace nuvlo::editor
