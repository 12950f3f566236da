#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QMessageBox>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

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

TEST_F(SharingsPickerTest, SaveAsWritesTheItemWhereTheUserChose) {
    QTemporaryDir folder;
    saveTo = folder.filePath("saved.txt");
    SharingsPicker* sharing = picker({QStringLiteral("Saved words")});
    isPresented.set(true);
    QApplication::processEvents();
    choose(sharing, SharingsPicker::kSaveAs);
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

TEST(SharingsPickerDraft, FilesAreAttachedAndTheRestGoesInTheBody) {
    const auto draft = SharingsPicker::emailDraft(
        {QUrl::fromLocalFile("/tmp/report.pdf"), QStringLiteral("See attached"), QUrl("https://example.test/a")});
    EXPECT_EQ(draft.attachments, QStringList{"/tmp/report.pdf"});
    EXPECT_EQ(draft.subject, "report.pdf");
    EXPECT_EQ(draft.body, "See attached\nhttps://example.test/a");
}

}  // namespace
