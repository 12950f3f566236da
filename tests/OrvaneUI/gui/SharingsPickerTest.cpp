#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QMessageBox>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "KitTestSupport.h"
#include "OverlayTestSupport.h"
#include "OrvaneUI/Overlays/SharingsPicker.h"

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;

QAction* entry(QMenu* menu, const char* text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == QString::fromUtf8(text)) return action;
    }
    return nullptr;
}

class SharingsPickerTest : public KitTest {
protected:
    SharingsPicker* picker(QVariantList items) {
        SharingServices services;
        services.sendEmail = [](nuvlo::platformgui::EmailDraft) -> QCoro::Task<void> { co_return; };
        services.openUrl = [this](const QUrl& url) {
            opened.append(url);
            return true;
        };
        services.chooseSaveLocation = [this](QWidget*, const QString& name) {
            suggested = name;
            return saveTo;
        };
        return add(new SharingsPicker(isPresented, std::move(items), services));
    }

    // Clicks the entry as a hand does; the menu closes.
    void choose(SharingsPicker* picker, const char* text) {
        QMenu* menu = picker->menu();
        ASSERT_NE(menu, nullptr);
        QAction* action = entry(menu, text);
        ASSERT_NE(action, nullptr) << text;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QApplication::processEvents();
    }

    // The save runs on a worker: the event loop turns until it has ended.
    static void waitForSave(SharingsPicker* picker) {
        QElapsedTimer waited;
        waited.start();
        while (picker->isSaving() && waited.elapsed() < 60'000) QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(picker->isSaving()) << "the save never ended";
        QApplication::processEvents();
    }

    nuvlo::runtime::Published<bool> isPresented{false};
    QList<QUrl> opened;
    QString suggested;
    QString saveTo;
};

TEST_F(SharingsPickerTest, OpensOnTheFlagCopiesTheItemsAndTurnsTheFlagBackWhenClosed) {
    SharingsPicker* sharing = picker({QStringLiteral("A note"), QUrl("https://example.test/post/1")});
    EXPECT_EQ(sharing->menu(), nullptr);
    isPresented.set(true);
    QApplication::processEvents();
    QMenu* menu = sharing->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    // The flag staying true opens no second menu.
    isPresented.set(true);
    QApplication::processEvents();
    EXPECT_EQ(sharing->menu(), menu);
    EXPECT_EQ(sharing->findChildren<QMenu*>().size(), 1);
    EXPECT_TRUE(entry(menu, SharingsPicker::kOpen)->isEnabled());
    EXPECT_FALSE(entry(menu, SharingsPicker::kSaveAs)->isEnabled()) << "saves one item at a time";
    saveComposedScreenshots(window.get(), {menu}, "sharing-picker-open");

    choose(sharing, SharingsPicker::kCopy);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text(), "A note\nhttps://example.test/post/1");
    EXPECT_EQ(copied->urls(), QList<QUrl>{QUrl("https://example.test/post/1")});
    EXPECT_FALSE(isPresented.get());

    // Dismissed without a choice: the flag goes back just the same, and it opens again.
    isPresented.set(true);
    QApplication::processEvents();
    ASSERT_NE(sharing->menu(), nullptr);
    QTest::keyClick(sharing->menu(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(isPresented.get());
    isPresented.set(true);
    QApplication::processEvents();
    ASSERT_NE(sharing->menu(), nullptr);
    choose(sharing, SharingsPicker::kOpen);
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://example.test/post/1")});
    EXPECT_FALSE(isPresented.get());
}

// How far the pixel of a menu entry's row furthest from the menu's background is from it.
int contrast(const QImage& menu, const QRect& row) {
    const int background = QColor(menu.pixel(row.left() + 1, row.center().y())).lightness();
    int most = 0;
    for (int y = row.top(); y <= row.bottom(); ++y) {
        for (int x = row.left(); x <= row.right(); ++x) {
            most = std::max(most, std::abs(QColor(menu.pixel(x, y)).lightness() - background));
        }
    }
    return most;
}

TEST_F(SharingsPickerTest, TheMenuOpensInsideTheWindowAndDimsItsDisabledEntries) {
    // At the foot of the window, where a menu under it would hang past the window's edge.
    static_cast<QVBoxLayout*>(window->layout())->addStretch(1);
    SharingsPicker* sharing = picker({QStringLiteral("A note"), QStringLiteral("Another note")});
    sharing->setFixedHeight(24);
    const QRect inside(window->mapToGlobal(QPoint()), window->size());
    for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(direction == Qt::RightToLeft ? "right-to-left " : "left-to-right ") +
                         (dark ? "dark" : "light"));
            window->setLayoutDirection(direction);
            QApplication::setPalette(kitPalette(dark));
            QApplication::processEvents();
            isPresented.set(true);
            QApplication::processEvents();
            QMenu* menu = sharing->menu();
            ASSERT_NE(menu, nullptr);
            ASSERT_TRUE(menu->isVisible());
            EXPECT_TRUE(inside.contains(menu->geometry())) << "menu at " << menu->geometry().x() << ","
                                                           << menu->geometry().y();
            EXPECT_LE(menu->geometry().bottom(), sharing->mapToGlobal(QPoint()).y()) << "opens over the picker";
            const QImage shot = render(menu);
            saveScreenshot(composed(window.get(), {menu}), QStringLiteral("sharing-picker-foot-%1-%2")
                                                              .arg(direction == Qt::RightToLeft ? "rtl" : "ltr",
                                                                   dark ? "dark" : "light"));
            const int copy = contrast(shot, menu->actionGeometry(entry(menu, SharingsPicker::kCopy)));
            const int email = contrast(shot, menu->actionGeometry(entry(menu, SharingsPicker::kEmail)));
            const int open = contrast(shot, menu->actionGeometry(entry(menu, SharingsPicker::kOpen)));
            const int saveAs = contrast(shot, menu->actionGeometry(entry(menu, SharingsPicker::kSaveAs)));
            ASSERT_FALSE(entry(menu, SharingsPicker::kOpen)->isEnabled());
            ASSERT_FALSE(entry(menu, SharingsPicker::kSaveAs)->isEnabled());
            // A disabled entry stands out less from the menu than the enabled ones.
            EXPECT_LT(std::max(open, saveAs) + 40, std::min(copy, email))
                << "disabled " << open << " " << saveAs << ", enabled " << copy << " " << email;
            QTest::keyClick(menu, Qt::Key_Escape);
            QApplication::processEvents();
        }
    }
    window->setLayoutDirection(Qt::LeftToRight);
}

TEST_F(SharingsPickerTest, SaveAsWritesTheItemWhereTheUserChose) {
    QTemporaryDir folder;
    saveTo = folder.filePath("saved.txt");
    SharingsPicker* sharing = picker({QStringLiteral("Saved words")});
    isPresented.set(true);
    QApplication::processEvents();
    choose(sharing, SharingsPicker::kSaveAs);
    waitForSave(sharing);
    EXPECT_EQ(suggested, "Text.txt");
    QFile saved(saveTo);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "Saved words");
}

// Saving a file item: what the target holds afterwards, for a copy that works, one whose source
// has gone, and targets that are the item itself (by its own path, or through a link to it).
TEST_F(SharingsPickerTest, SaveAsOfAFileNeverLosesTheTargetOrTheItem) {
    enum class Target { otherFile, itselfByPath, itselfThroughLink };
    struct Case {
        const char* name;
        Target target;
        bool sourceGone;
        QByteArray expectedTarget;
        bool expectsAlert;
    };
    const Case cases[] = {
        {"replaces an older file", Target::otherFile, false, "new contents", false},
        {"source gone: the older file stays", Target::otherFile, true, "older contents", true},
        {"onto its own path", Target::itselfByPath, false, "new contents", true},
        {"onto a link to itself", Target::itselfThroughLink, false, "new contents", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString source = folder.filePath("item.txt");
        {
            QFile file(source);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("new contents");
        }
        const QString older = folder.filePath("older.txt");
        {
            QFile file(older);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("older contents");
        }
        switch (c.target) {
            case Target::otherFile: saveTo = older; break;
            case Target::itselfByPath: saveTo = source; break;
            case Target::itselfThroughLink:
                saveTo = folder.filePath("link.txt");
                ASSERT_TRUE(QFile::link(source, saveTo));
                break;
        }
        SharingsPicker* sharing = picker({QUrl::fromLocalFile(source)});
        if (c.sourceGone) {
            ASSERT_TRUE(QFile::remove(source));
        }
        isPresented.set(true);
        QApplication::processEvents();
        choose(sharing, SharingsPicker::kSaveAs);
        waitForSave(sharing);
        QFile saved(saveTo);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), c.expectedTarget);
        auto* alert = sharing->findChild<QMessageBox*>();
        EXPECT_EQ(alert != nullptr, c.expectsAlert);
        if (alert) alert->close();
        // Nothing half written is left beside the target.
        const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : left) EXPECT_TRUE(name == "item.txt" || name == "older.txt" || name == "link.txt") << name.toStdString();
    }
}

// A small file system of its own, filled to the last byte: what a full disk does to a save.
// Mounting needs root, as the tests run in CI (and through the isolation wrapper); without it
// the test fails, saying why.
class FullDisk {
public:
    FullDisk() {
        if (::mount("tmpfs", QFile::encodeName(folder.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0700") != 0) {
            ADD_FAILURE() << "cannot mount a small file system for the full disk (root is needed): " << std::strerror(errno);
            return;
        }
        mounted = true;
    }
    ~FullDisk() {
        if (mounted) ::umount2(QFile::encodeName(folder.path()).constData(), MNT_DETACH);
    }
    QString path(const QString& name) const { return folder.filePath(name); }
    // Writes `bytes` (truncated as the disk allows).
    void put(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Takes every byte left.
    void fill() const {
        QFile file(path("filler"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (file.write(block) == block.size()) {
        }
    }
    QStringList leftovers() const {
        QStringList names = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.removeAll("filler");
        return names;
    }

    QTemporaryDir folder;
    bool mounted = false;
};

// Onto a full disk: the file the user chose keeps what it held, nothing is left half written
// beside it, and the alert says that the disk is full, for a text item and for a file's copy.
TEST_F(SharingsPickerTest, SaveAsOntoAFullDiskKeepsTheTargetAndSaysTheDiskIsFull) {
    QTemporaryDir sources;
    const QString bigFile = sources.filePath("big.bin");
    {
        QFile file(bigFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(3 << 20, 'b'));  // three times the whole disk
    }
    struct Case {
        const char* name;
        QVariant item;
        bool fillFirst;
    };
    const Case cases[] = {
        {"a text item on a disk with no byte left", QStringLiteral("Words that do not fit"), true},
        {"a file larger than the disk", QUrl::fromLocalFile(bigFile), false},
        {"a file onto a disk with no byte left", QUrl::fromLocalFile(bigFile), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FullDisk disk;
        ASSERT_TRUE(disk.mounted);
        disk.put("kept.txt", "what the user had");
        if (c.fillFirst) disk.fill();
        saveTo = disk.path("kept.txt");
        SharingsPicker* sharing = picker({c.item});
        isPresented.set(true);
        QApplication::processEvents();
        choose(sharing, SharingsPicker::kSaveAs);
        waitForSave(sharing);
        QFile kept(saveTo);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "what the user had");
        EXPECT_EQ(disk.leftovers(), QStringList{"kept.txt"});
        auto* alert = sharing->findChild<QMessageBox*>();
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(alert->text().contains("disk is full", Qt::CaseInsensitive)) << alert->text().toStdString();
        EXPECT_FALSE(alert->text().contains("canceled", Qt::CaseInsensitive)) << alert->text().toStdString();
        alert->close();
        delete sharing;
    }
}

// A 1 GiB file is copied on a worker: the main thread goes on turning its event loop while the
// copy runs, so it hears the copy's progress and can cancel it part way. A cancelled copy leaves
// the target as it was, nothing beside it, and no alert.
TEST_F(SharingsPickerTest, ALargeCopyRunsOffTheMainThreadAndCanBeCancelled) {
    QTemporaryDir folder;
    const QString source = folder.filePath("large.bin");
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(1) << 30));  // sparse: the test costs no disk for it
    }
    saveTo = folder.filePath("copy.bin");
    {
        QFile file(saveTo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("older copy");
    }
    SharingsPicker* sharing = picker({QUrl::fromLocalFile(source)});
    qint64 heardAt = -1;
    qint64 total = 0;
    int turnsWhileSaving = 0;
    QObject::connect(sharing, &SharingsPicker::saveProgress, sharing, [&](qint64 copied, qint64 of) {
        if (heardAt < 0) {
            heardAt = copied;
            total = of;
            sharing->cancelSaving();
        }
    });
    QSignalSpy finished(sharing, &SharingsPicker::finished);
    isPresented.set(true);
    QApplication::processEvents();
    choose(sharing, SharingsPicker::kSaveAs);
    QElapsedTimer waited;
    waited.start();
    while (sharing->isSaving() && waited.elapsed() < 120'000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        ++turnsWhileSaving;
    }
    ASSERT_FALSE(sharing->isSaving());
    EXPECT_GT(turnsWhileSaving, 1) << "the main thread did not turn while the copy ran";
    ASSERT_GT(heardAt, 0) << "no progress was heard while the copy ran";
    EXPECT_EQ(total, qint64(1) << 30);
    EXPECT_LT(heardAt, total) << "the copy was over before the main thread heard of it";
    EXPECT_EQ(finished.count(), 1);
    QFile kept(saveTo);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "older copy");
    EXPECT_EQ(sharing->findChild<QMessageBox*>(), nullptr) << "a cancel is no failure";
    const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    EXPECT_EQ(left, (QStringList{"copy.bin", "large.bin"}));
}

TEST(SharingsPickerDraft, FilesAreAttachedAndTheRestGoesInTheBody) {
    const auto draft = SharingsPicker::emailDraft(
        {QUrl::fromLocalFile("/tmp/report.pdf"), QStringLiteral("See attached"), QUrl("https://example.test/a")});
    EXPECT_EQ(draft.attachments, QStringList{"/tmp/report.pdf"});
    EXPECT_EQ(draft.subject, "report.pdf");
    EXPECT_EQ(draft.body, "See attached\nhttps://example.test/a");
}

}  // namespace
