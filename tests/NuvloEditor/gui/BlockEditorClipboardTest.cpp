// The block editor's clipboard and drops through the real clipboard and real key and drop
// events (offscreen platform): copies and cuts carry the editor's own form, HTML and plain text;
// the editor's form pasted or dropped brings chips and pictures back where the caret or the
// drop was, from this program and from another instance of it; pictures and picture files
// land at the caret or the drop point within the image rules; a paste over the cap is cut and
// the person told.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>

#include <sys/stat.h>

#include "EditorWindow.h"
#include "NuvloEditor/BlockEditor/EditorMimeData.h"
#include "NuvloEditor/BlockEditor/InlineCodeAttachment.h"
#include "NuvloEditor/BlockEditor/NuvloGalleryAttachment.h"
#include "OrvaneUI/Overlays/ToastPresenter.h"

namespace nuvlo::editor::testing {
namespace {

const QChar kObject = QChar::ObjectReplacementCharacter;
const QChar kLine = QChar::LineSeparator;

NuvloBlock chipParagraph() {
    return NuvloBlock::TextBlock{.id = nextID(),
                                 .elements = {text("Call "), NuvloElement::TextElement{nextID(), "init()", ElementType::inlineCode},
                                              text(" now")}};
}

// The code of each chip and the picture of each gallery attachment, in document order.
std::vector<QString> chipsIn(const QTextDocument& document) {
    std::vector<QString> codes;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const auto chip = InlineCodeAttachment::of(it.fragment().charFormat()))
                for (int n = 0; n < it.fragment().length(); ++n) codes.push_back(AttachmentView(&*chip).attributedText());
    return codes;
}

std::vector<QImage> picturesIn(const QTextDocument& document) {
    std::vector<QImage> pictures;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const auto picture = NuvloGalleryAttachment::of(it.fragment().charFormat()))
                for (int n = 0; n < it.fragment().length(); ++n) pictures.push_back(picture->image());
    return pictures;
}

bool samePixels(const QImage& a, const QImage& b) {
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

// What another instance of the program hands over: the same bytes in a clipboard object that
// is not the editor's own.
QMimeData* relayed(const QMimeData& source) {
    auto* relay = new QMimeData();
    for (const QString& format : source.formats()) relay->setData(format, source.data(format));
    return relay;
}

void placeCaret(QTextEdit& view, int position, int anchor = -1) {
    QTextCursor cursor(view.document());
    cursor.setPosition(anchor < 0 ? position : anchor);
    if (anchor >= 0) cursor.setPosition(position, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
}

// A drop of `data` on the view's text at character `position`, proposed as a move.
void dropAt(TTextView& view, const QMimeData& data, int position) {
    QTextCursor target(view.document());
    target.setPosition(position);
    const QPoint point = view.cursorRect(target).center();
    QWidget* viewport = view.viewport();
    const auto actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    ASSERT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(point), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
}

TEST(BlockEditorClipboard, ACopyCarriesTheEditorsFormHtmlWithTheChipAndPictureAndPlainTextWithTheCode) {
    NuvloEditorStore store(storageOf({chipParagraph()}));
    EditorWindow host(store, 420);
    const QImage picture = gradient(60, 30, Qt::red, Qt::blue);
    store.insertImages({picture});
    TTextView* view = host.editor->textView();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);

    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->hasFormat(QLatin1String(EditorMimeData::kMimeType)));
    EXPECT_EQ(copied->text(), QStringLiteral("Call init() now\n"));

    const QString html = copied->html();
    EXPECT_TRUE(html.contains(QStringLiteral("Call <code>init()</code> now"))) << html.left(200).toStdString();
    const auto image = QRegularExpression(QStringLiteral("<img src=\"data:image/png;base64,([^\"]+)\"")).match(html);
    ASSERT_TRUE(image.hasMatch());
    EXPECT_TRUE(samePixels(QImage::fromData(QByteArray::fromBase64(image.captured(1).toLatin1()), "PNG"), picture));

    // The editor's form is the post document's blocks.
    const auto blocks = decodeEditorForm(copied->data(QLatin1String(EditorMimeData::kMimeType)));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].plainText(), "Call init() now\n");
}

TEST(BlockEditorClipboard, PastingTheEditorsFormBringsChipsAndPicturesBackAtTheCaret) {
    for (const bool fromAnotherInstance : {false, true}) {
        SCOPED_TRACE(fromAnotherInstance ? "copied by another instance" : "copied here");
        NuvloEditorStore store(storageOf({chipParagraph()}));
        EditorWindow host(store, 420);
        const QImage picture = gradient(60, 30, Qt::green, Qt::magenta);
        store.insertImages({picture});
        const QString original = store.document()->toRawText();
        ASSERT_EQ(original, QStringLiteral("Call ") + kObject + QStringLiteral(" now") + kLine + kObject);
        TTextView* view = host.editor->textView();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        if (fromAnotherInstance) QApplication::clipboard()->setMimeData(relayed(*QApplication::clipboard()->mimeData()));

        placeCaret(*view, 0);
        QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return picturesIn(*store.document()).size() == 2; }, 10000));
        EXPECT_EQ(store.document()->toRawText(), original + original);
        EXPECT_EQ(chipsIn(*store.document()), (std::vector<QString>{"init()", "init()"}));
        for (const QImage& pasted : picturesIn(*store.document())) EXPECT_TRUE(samePixels(pasted, picture));
        // One undo takes the whole paste back.
        store.document()->undo();
        EXPECT_EQ(store.document()->toRawText(), original);
    }
}

TEST(BlockEditorClipboard, ACutChipComesBackWithItsCode) {
    NuvloEditorStore store(storageOf({chipParagraph()}));
    EditorWindow host(store, 420);
    TTextView* view = host.editor->textView();
    view->setFocus();
    placeCaret(*view, 6, 5);
    QTest::keyClick(view, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(store.document()->toRawText(), QStringLiteral("Call  now"));
    EXPECT_TRUE(chipsIn(*store.document()).empty());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("init()"));

    placeCaret(*view, 9);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(store.document()->toRawText(), QStringLiteral("Call  now") + kObject);
    EXPECT_EQ(chipsIn(*store.document()), std::vector<QString>{"init()"});
}

TEST(BlockEditorClipboard, TheEditorsFormDroppedLandsAtTheDropPointWithItsChipsAndPictures) {
    for (const bool fromAnotherInstance : {false, true}) {
        SCOPED_TRACE(fromAnotherInstance ? "dragged from another instance" : "dragged here");
        NuvloEditorStore store(storageOf({chipParagraph()}));
        EditorWindow host(store, 420);
        const QImage picture = gradient(60, 30, Qt::yellow, Qt::blue);
        store.insertImages({picture});
        const QString original = store.document()->toRawText();
        TTextView* view = host.editor->textView();
        view->setFocus();
        // The chip and the picture with the text between them.
        placeCaret(*view, int(original.size()), 5);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        std::unique_ptr<QMimeData> relay;
        const QMimeData* dragged = QApplication::clipboard()->mimeData();
        if (fromAnotherInstance) {
            relay.reset(relayed(*dragged));
            dragged = relay.get();
        }

        dropAt(*view, *dragged, 2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return picturesIn(*store.document()).size() == 2; }, 10000));
        EXPECT_EQ(store.document()->toRawText(), QStringLiteral("Ca") + original.mid(5) + original.mid(2));
        EXPECT_EQ(chipsIn(*store.document()), (std::vector<QString>{"init()", "init()"}));
        EXPECT_TRUE(samePixels(picturesIn(*store.document())[0], picture));
    }
}

TEST(BlockEditorClipboard, PastedPicturesLandAtTheCaret) {
    const QImage picture = gradient(40, 20, Qt::green, Qt::blue);
    struct Case {
        const char* name;
        std::function<void(QMimeData&)> fill;
    };
    const std::vector<Case> cases{
        {"decoded picture", [&](QMimeData& data) { data.setImageData(picture); }},
        {"encoded PNG", [&](QMimeData& data) { data.setData(QStringLiteral("image/png"), encodedPng(picture)); }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        NuvloEditorStore store(storageOf({paragraph("left right")}));
        EditorWindow host(store);
        TTextView* view = host.editor->textView();
        view->setFocus();
        placeCaret(*view, 4);
        auto* data = new QMimeData();
        test.fill(*data);
        QApplication::clipboard()->setMimeData(data);
        QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return picturesIn(*store.document()).size() == 1; }, 10000));
        // On a line of its own between the words.
        EXPECT_EQ(store.document()->toRawText(), QStringLiteral("left") + kLine + kObject + kLine + QStringLiteral(" right"));
        EXPECT_TRUE(samePixels(picturesIn(*store.document())[0], picture));
    }
}

TEST(BlockEditorClipboard, AFileDroppedFromAFileManagerInsertsItsPictureWithinTheImageRules) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QImage picture = gradient(50, 25, Qt::red, Qt::yellow);
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString pipe = folder.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    struct Case {
        const char* name;
        QString path;
        bool inserted;
    };
    const std::vector<Case> cases{
        {"a picture", write(QStringLiteral("capture.png"), encodedPng(picture)), true},
        {"a named pipe", pipe, false},
        {"a device", QStringLiteral("/dev/zero"), false},
        {"a huge canvas", write(QStringLiteral("bomb.png"), pngDeclaring(encodedPng(picture), 40000, 40000)), false},
        {"no picture", write(QStringLiteral("notes.png"), "just text"), false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        NuvloEditorStore store(storageOf({paragraph("left right")}));
        EditorWindow host(store);
        TTextView* view = host.editor->textView();
        QMimeData dropped;
        dropped.setUrls({QUrl::fromLocalFile(test.path)});
        dropped.setText(QUrl::fromLocalFile(test.path).toString());
        dropAt(*view, dropped, 4);
        if (test.inserted) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return picturesIn(*store.document()).size() == 1; }, 10000));
            EXPECT_EQ(store.document()->toRawText(), QStringLiteral("left") + kLine + kObject + kLine + QStringLiteral(" right"));
            EXPECT_TRUE(samePixels(picturesIn(*store.document())[0], picture));
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !host.editor->notice().isEmpty(); }, 10000));
            EXPECT_EQ(store.document()->toRawText(), QStringLiteral("left right"));
        }
    }
}

TEST(BlockEditorClipboard, APasteOverTheCapTakesTheCapAndTellsThePerson) {
    NuvloEditorStore store(storageOf({paragraph("")}));
    EditorWindow host(store);
    TTextView* view = host.editor->textView();
    view->setFocus();

    QString lines;
    while (lines.size() < TTextView::kMaxPastedCharacters + 5000) lines += QStringLiteral("a line of pasted text, less than the cap\n");
    // A pair of surrogates across the cap is not cut in half.
    lines.replace(TTextView::kMaxPastedCharacters - 1, 2, QStringLiteral("\U0001F600"));
    QApplication::clipboard()->setText(QStringLiteral("short"));
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(host.editor->notice(), QString());

    QApplication::clipboard()->setText(lines);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(store.document()->toPlainText(), QStringLiteral("short") + lines.left(TTextView::kMaxPastedCharacters - 1));
    EXPECT_FALSE(host.editor->notice().isEmpty());
    EXPECT_TRUE(host.editor->isNoticeShown());
    const auto* toast = host.window.findChild<orvane::ui::ToastPresenter*>();
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->shownToast().title, host.editor->notice());
}

TEST(BlockEditorClipboard, ALongStretchWithoutAPlaceToWrapGetsLineBreaksAndStaysOneParagraph) {
    NuvloEditorStore store(storageOf({paragraph("")}));
    EditorWindow host(store);
    TTextView* view = host.editor->textView();
    view->setFocus();
    const qsizetype run = TTextView::kLongestUnbrokenRun;
    const QString stretch(3 * run + 10, QLatin1Char('x'));
    QApplication::clipboard()->setText(QStringLiteral("words ") + stretch + QStringLiteral(" words"));
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(store.document()->toRawText(), QStringLiteral("words ") + stretch.left(run) + kLine + stretch.mid(run, run) +
                                                 kLine + stretch.mid(2 * run, run) + kLine + stretch.mid(3 * run) +
                                                 QStringLiteral(" words"));
    EXPECT_EQ(store.document()->blockCount(), 1);
    EXPECT_EQ(host.editor->notice(), QString());
}

}  // namespace
}  // namespace nuvlo::editor::testing
