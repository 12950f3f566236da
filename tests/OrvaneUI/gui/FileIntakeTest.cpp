/*
 * Runs the file importers and drop destinations against real temporary files and hand-made Qt drag
 * events, then checks which callback ran, with what, and whether an alert is open. An importer
 * gets a scripted dialog through setDialog, so present() goes from choice to completion or alert
 * without a native window. Drops go through drop(), which sends the enter event and then the drop
 * event, and the destination's callback decides the result. A closed alert lives until its
 * deferred deletion is flushed, so the tests close one and flush before they look for the next.
 * Blur animation is stepped with advance().
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>

#include "OrvaneUI/Intake/ErrorHandledFileImporter.h"
#include "OrvaneUI/Intake/MaskDropDestination.h"
#include "OrvaneUI/Intake/SizeLimitedDropDestination.h"
#include "OrvaneUI/Intake/SizeLimitedFileImporter.h"
#include "OrvaneUI/gui/KitTestSupport.h"

namespace orvane::ui {
namespace {

using namespace testing;

class FileIntakeTest : public KitTest {
protected:
    // Grows an empty file with resize, so its size is exact without writing any content. WriteOnly
    // truncates, so using a name again replaces the earlier file. The handle closes on return,
    // before the importer or destination measures the file.
    QUrl file(const QString& name, qint64 size) {
        const QString path = folder.filePath(name);
        QFile made(path);
        EXPECT_TRUE(made.open(QIODevice::WriteOnly));
        EXPECT_TRUE(made.resize(size));
        return QUrl::fromLocalFile(path);
    }

    // Joining the labels lets one comparison check their number, order and wording: a lone button
    // gives "OK" with no comma.
    static QString buttonTexts(QMessageBox* alert) {
        QStringList texts;
        for (QAbstractButton* button : alert->buttons()) texts << button->text();
        return texts.join(",");
    }

    // Drags `data` onto `target` at its centre and drops it, as the window system delivers a drop
    // from a source that offers `actions`.
    static bool drop(QWidget* target, QMimeData* data, Qt::DropActions actions = Qt::CopyAction) {
        // The events go straight to the widget, so the position is in its own coordinates. Drop
        // callbacks can therefore compare it with rect().center().
        const QPoint centre = target->rect().center();
        QDragEnterEvent enter(centre, actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // A target that refuses the enter is sent no drop, so false can mean a refusal at either
        // stage.
        if (!enter.isAccepted()) return false;
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction) << "answers Copy, whatever the source proposed";
        QDropEvent dropped(QPointF(centre), actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        // The action counts only for a drop that was taken, so a refused one may carry a different
        // action without failing the test.
        if (dropped.isAccepted()) {
            EXPECT_EQ(dropped.dropAction(), Qt::CopyAction);
        }
        // Both conditions are needed: an accepted event whose action is Ignore still tells the
        // source that nothing was taken.
        return dropped.isAccepted() && dropped.dropAction() != Qt::IgnoreAction;
    }

    // Closed alerts delete themselves once the loop comes round.
    static void closeAlert(QMessageBox* alert) {
        alert->done(0);
        // The tests run without an event loop of their own, so the deferred deletion is delivered
        // by hand. Without this the old alert could still be there when the next expectation asks
        // for it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The directory and its files go away with the fixture, so the URLs made from it hold only
    // within one test.
    QTemporaryDir folder;
};

// Presents one importer four times and changes `answer` or `throwing` in between. The lambdas hold
// both by reference and read them when they are called, so the importer need not be built again.
TEST_F(FileIntakeTest, ErrorHandledImporterTurnsFailuresIntoAnAlert) {
    auto* host = add(new QWidget);
    std::vector<QList<QUrl>> completed;
    int cancelled = 0;
    bool throwing = false;
    ErrorHandledFileImporter importer(
        host, {{"Text (*.txt)"}, true},
        [&](const QList<QUrl>& urls) {
            // Throws before the URLs are stored, so `completed` stays at 1 through the failing
            // rounds and a wrong delivery would show in its size.
            if (throwing) throw std::runtime_error("the file is not a report");
            completed.push_back(urls);
        },
        [&] { ++cancelled; });

    FileImportOutcome answer = QList<QUrl>{file("a.txt", 3)};
    importer.setDialog([&](QWidget*, const FileImportRequest& request) {
        EXPECT_TRUE(request.allowsMultipleSelection);
        // The dialog is called from within present(), so the importer must already count as
        // presented while it chooses.
        EXPECT_TRUE(importer.isPresented());
        return answer;
    });

    importer.present();
    EXPECT_EQ(completed.size(), 1u);
    EXPECT_FALSE(importer.alert());

    throwing = true;
    importer.present();
    ASSERT_TRUE(importer.alert());
    EXPECT_EQ(importer.alert()->windowTitle(), "Error");
    EXPECT_EQ(importer.alert()->text(), "Import failed: the file is not a report");
    EXPECT_EQ(buttonTexts(importer.alert()), "OK");
    EXPECT_EQ(importer.alert()->textFormat(), Qt::PlainText);
    saveScreenshot(grabbed(importer.alert()), "file-importer-alert");
    // Clicks the real button instead of calling closeAlert(), so the alert's own way out is
    // covered. The stored error has to go together with the alert, as the two checks after the
    // flush require.
    importer.alert()->buttons().at(0)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(importer.alert());
    EXPECT_FALSE(importer.error());

    // The dialog's own error: the same alert, and the completion is not called.
    throwing = false;
    // With `throwing` off, the dialog's answer is the only possible source of an error. The alert
    // puts "Import failed: " before the exception's what(), just as for an error thrown by the
    // completion.
    answer = std::make_exception_ptr(FileImportError("Not a local file: sftp://host/a.txt"));
    importer.present();
    ASSERT_TRUE(importer.alert());
    EXPECT_EQ(importer.alert()->text(), "Import failed: Not a local file: sftp://host/a.txt");
    EXPECT_EQ(completed.size(), 1u);
    closeAlert(importer.alert());

    answer = FileImportCancelled{};
    importer.present();
    // Cancelling is neither a success nor a failure: only the counter moves, and no alert opens.
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(importer.alert());

    // Without a cancellation callback, cancelling changes nothing.
    ErrorHandledFileImporter quiet(host, {}, [&](const QList<QUrl>& urls) { completed.push_back(urls); });
    quiet.setDialog([](QWidget*, const FileImportRequest&) { return FileImportOutcome(FileImportCancelled{}); });
    quiet.present();
    EXPECT_EQ(completed.size(), 1u);
    EXPECT_FALSE(quiet.alert());
}

TEST_F(FileIntakeTest, SizeLimitedImporterPassesAllOrNothing) {
    // The three sizes around this limit are 4095, 4096 and 4097 bytes; the limit itself still
    // passes. The alert shows it in units of 1024, so 4096 reads as 4.0KB.
    constexpr qint64 max = 4096;
    auto* host = add(new QWidget);
    const QUrl under = file("under.bin", max - 1);
    const QUrl exact = file("exact.bin", max);
    const QUrl over = file("over.bin", max + 1);
    QDir(folder.path()).mkdir("folder");
    const QUrl folderURL = QUrl::fromLocalFile(folder.filePath("folder"));
    // The link leads to the 4097-byte file. It must be refused, or content over the limit could
    // come in by way of it.
    QFile::link(over.toLocalFile(), folder.filePath("link"));
    const QUrl link = QUrl::fromLocalFile(folder.filePath("link"));
    // One file over the limit refuses the whole selection, even beside two that fit. An empty
    // selection passes, since nothing in it exceeds the limit. A folder, a link and a file that
    // does not exist are refused with the same message as a file that is too large.
    const struct {
        QList<QUrl> chosen;
        bool passes;
    } cases[] = {
        {{under}, true},        {{exact}, true},        {{over}, false},         {{under, exact, over}, false},
        {{folderURL}, false},   {{link}, false},        {{}, true},
        {{QUrl::fromLocalFile(folder.filePath("gone"))}, false},
    };
    for (const auto& c : cases) {
        // The optional tells "not called" from "called with an empty list": the empty selection
        // has to leave a value here that holds no URLs.
        std::optional<FileImportOutcome> received;
        SizeLimitedFileImporter importer(host, {}, max, [&](const FileImportOutcome& outcome) { received = outcome; });
        importer.setDialog([&](QWidget*, const FileImportRequest&) { return FileImportOutcome(c.chosen); });
        importer.present();
        EXPECT_EQ(received.has_value(), c.passes) << c.chosen.size();
        // Exactly one of the two happens: either the completion gets the outcome or the alert
        // opens.
        EXPECT_EQ(importer.alert() != nullptr, !c.passes);
        if (received) {
            EXPECT_EQ(std::get<QList<QUrl>>(*received), c.chosen);
        }
        if (importer.alert()) {
            EXPECT_EQ(importer.alert()->text(), "Some of them have exceeded the maximum size limit: 4.0KB");
            closeAlert(importer.alert());
        }
    }

    // The dialog's error reaches the completion as it is, without an alert.
    std::optional<FileImportOutcome> received;
    SizeLimitedFileImporter importer(host, {}, max, [&](const FileImportOutcome& outcome) { received = outcome; });
    // Calls handle() directly, so no dialog is needed. An error has no files to measure and skips
    // the size rule.
    importer.handle(std::make_exception_ptr(FileImportError("broken")));
    ASSERT_TRUE(received);
    EXPECT_TRUE(std::holds_alternative<std::exception_ptr>(*received));
    EXPECT_FALSE(importer.alert());
}

TEST_F(FileIntakeTest, DroppedFilesAreMeasuredByTheSameRule) {
    constexpr qint64 max = 2048;
    auto* target = add(new QLabel("Drop files here"));
    std::vector<QList<QUrl>> accepted;
    bool askCheck = true;
    // The destination hands the callback a check instead of filtering the files first. A file of
    // 2048 bytes passes and one of 2049 does not.
    SizeLimitedDropDestination destination(target, {"text/uri-list"}, max,
                                           [&](const QMimeData& data, QPoint position, const DropSizeCheck& check) {
                                               EXPECT_EQ(position, target->rect().center());
                                               const QList<QUrl> files = SizeLimitedDropDestination::droppedFiles(data);
                                               // Asking the check has two effects: it answers, and
                                               // on a refusal it opens the alert. Returning false
                                               // then makes the drop itself refused, so nothing is
                                               // added to `accepted`.
                                               if (askCheck && !check.files(files)) return false;
                                               accepted.push_back(files);
                                               return true;
                                           });
    EXPECT_TRUE(target->acceptDrops());

    const auto dropping = [&](QList<QUrl> urls) {
        // The events only borrow the data, so it has to live until drop() has sent both, and it is
        // deleted here afterwards.
        auto* data = new QMimeData;
        data->setUrls(urls);
        const bool result = drop(target, data);
        delete data;
        return result;
    };
    EXPECT_TRUE(dropping({file("exact.bin", max)}));
    EXPECT_FALSE(destination.alert());
    EXPECT_FALSE(dropping({file("small.bin", 1), file("over.bin", max + 1)}));
    ASSERT_TRUE(destination.alert());
    EXPECT_EQ(destination.alert()->text(), "Some of them have exceeded the maximum size limit: 2.0KB");
    closeAlert(destination.alert());
    EXPECT_EQ(accepted.size(), 1u);

    // The drop's result is the action's, also when it does not ask the check.
    askCheck = false;
    // The file is 8192 bytes, four times the limit, and is still taken: the limit works only
    // through a callback that asks.
    EXPECT_TRUE(dropping({file("large.bin", max * 4)}));
    EXPECT_EQ(accepted.size(), 2u);

    // A source that would rather move (a file manager's default between folders) still has its
    // file copied; one that offers only a move is not taken.
    {
        auto* data = new QMimeData;
        data->setUrls({file("moved.bin", 1)});
        // The same data is dropped twice, but only the first drop reaches `accepted`, which goes
        // from 2 to 3. `askCheck` is still off, so the offered actions alone make the difference.
        EXPECT_TRUE(drop(target, data, Qt::CopyAction | Qt::MoveAction));
        EXPECT_FALSE(drop(target, data, Qt::MoveAction));
        delete data;
    }
    EXPECT_EQ(accepted.size(), 3u);

    // Data of a type the destination does not take is not even entered.
    auto* text = new QMimeData;
    text->setText("plain words");
    EXPECT_FALSE(drop(target, text));
    delete text;
    // A refused drag must not leave the destination marked as targeted, since no leave event
    // follows here to clear it.
    EXPECT_FALSE(destination.isTargeted());
}

// Puts plain numbers to the check instead of files, which allows sizes no test file could have.
// Both destinations share `sizes` and `answers`, so the answers are cleared between the two drops.
TEST_F(FileIntakeTest, SizeCheckBoundary) {
    auto* target = add(new QWidget);
    std::vector<bool> answers;
    std::vector<std::int64_t> sizes;
    const auto checkAll = [&](const DropSizeCheck& check) {
        for (std::int64_t size : sizes) answers.push_back(check(size));
    };
    SizeLimitedDropDestination limited(target, {"application/x-kit-test"}, 100,
                                       [&](const QMimeData&, QPoint, const DropSizeCheck& check) {
                                           checkAll(check);
                                           // Accepts the drop even though 101 was refused, which
                                           // shows that the alert comes from the check and not
                                           // from the callback's result.
                                           return true;
                                       });
    QMimeData data;
    data.setData("application/x-kit-test", "x");
    sizes = {99, 100, 101};
    drop(target, &data);
    EXPECT_EQ(answers, (std::vector<bool>{true, true, false}));
    ASSERT_TRUE(limited.alert());
    closeAlert(limited.alert());

    auto* unlimitedTarget = add(new QWidget);
    // With nullopt there is no limit: 0 and the largest 64-bit value both pass, and no alert
    // opens.
    SizeLimitedDropDestination unlimited(unlimitedTarget, {"application/x-kit-test"}, std::nullopt,
                                         [&](const QMimeData&, QPoint, const DropSizeCheck& check) {
                                             checkAll(check);
                                             return true;
                                         });
    answers.clear();
    sizes = {0, std::numeric_limits<std::int64_t>::max()};
    drop(unlimitedTarget, &data);
    EXPECT_EQ(answers, (std::vector<bool>{true, true}));
    EXPECT_FALSE(unlimited.alert());
}

TEST_F(FileIntakeTest, MaskDropDestinationBlursAndShowsTheMaskWhileTargeted) {
    for (const bool dark : {false, true}) {
        QApplication::setPalette(kitPalette(dark));
        auto* content = new QLabel("Drop a picture to attach it");
        content->setAlignment(Qt::AlignCenter);
        content->setMinimumSize(260, 120);
        int drops = 0;
        // The callback holds `drops` by reference, and that variable ends with each pass. The
        // destination is therefore deleted at the end of the loop, which also lets the dark pass
        // start from an unblurred state.
        auto* destination = add(new MaskDropDestination(
            content, {"text/uri-list"},
            [&](const QMimeData&, QPoint) {
                ++drops;
                return true;
            },
            [] {
                auto* mask = new QLabel("Drop here");
                mask->setStyleSheet("padding: 8px; border: 2px dashed palette(highlight); border-radius: 8px;");
                return mask;
            }));
        QMimeData data;
        data.setUrls({file("picture.png", 10)});
        const QPoint centre = destination->rect().center();
        QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(destination, &enter);
        EXPECT_TRUE(destination->isTargeted());
        // Half-way through, the radius must lie strictly between none and full, which a jump to
        // either end would fail. The next step brings the total to one and a half durations, so
        // the animation has surely ended.
        advance(MaskDropDestination::kAnimationDuration / 2);
        EXPECT_GT(destination->blurRadius(), 0);
        EXPECT_LT(destination->blurRadius(), MaskDropDestination::kBlurRadius);
        advance(MaskDropDestination::kAnimationDuration);
        EXPECT_EQ(destination->blurRadius(), MaskDropDestination::kBlurRadius);
        ASSERT_TRUE(destination->mask()->isVisible());
        EXPECT_EQ(destination->mask()->geometry().center(), destination->rect().center());
        saveScreenshot(grabbed(destination), dark ? "mask-drop-destination-dark" : "mask-drop-destination-light");

        QDragLeaveEvent leave;
        QApplication::sendEvent(destination, &leave);
        advance(MaskDropDestination::kAnimationDuration * 2);
        EXPECT_EQ(destination->blurRadius(), 0);
        EXPECT_FALSE(destination->mask()->isVisible());

        // Enters again and drops without advancing the clock, so the drop arrives while the blur
        // has barely begun. The targeted flag has to clear with the drop itself, not when an
        // animation ends.
        QApplication::sendEvent(destination, &enter);
        QDropEvent dropped(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(destination, &dropped);
        EXPECT_EQ(drops, 1);
        EXPECT_FALSE(destination->isTargeted());
        delete destination;
    }
}

}  // namespace
}  // namespace orvane::ui
