// The capture queue on disk, in a folder of the test's own: what is written comes back whole,
// with owner-only modes, per account; what cannot be read back is set aside and the rest loads.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "Nuvlo_Capture/Posting/CaptureQueueFolder.h"

namespace {

using nuvlo::capture::CaptureQueueFolder;
using nuvlo::capture::QueuedCapture;

QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 170));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

QueuedCapture capture(std::int64_t createdAtMs, int pictures = 1) {
    QueuedCapture item;
    item.id = QUuid::createUuid();
    item.createdAtMs = createdAtMs;
    item.text = "Text ✓ نص";
    item.destination = {"ws-1", "member-1", "group-1", true};
    for (int i = 0; i < pictures; ++i) item.pictures.push_back({20 + i, 10});
    return item;
}

std::vector<QByteArray> pngsOf(const QueuedCapture& item) {
    std::vector<QByteArray> pngs;
    for (const auto& size : item.pictures) pngs.push_back(png(size.width, size.height));
    return pngs;
}

class CaptureQueueFolderTest : public ::testing::Test {
public:
    QTemporaryDir home;
    CaptureQueueFolder folder{home.filePath("state/nuvlo-capture/queue"), [] { return std::string("assets.test"); }};

    void saveNew(const QueuedCapture& item) { folder.saveNew(item, pngsOf(item)); }
    QString file(const QString& name) const { return folder.accountFolder() + "/" + name; }
};

TEST_F(CaptureQueueFolderTest, ItemsComeBackWholeInTheOrderTakenWithEveryStage) {
    folder.setAccount("user-1");
    QueuedCapture later = capture(2000, 2);
    QueuedCapture first = capture(1000);
    saveNew(later);
    saveNew(first);
    later.uploadedURLs = {"https://assets.test/a.png", "https://assets.test/b.png"};
    later.recognizedTexts = std::vector<std::string>{"ORBIT", ""};
    later.sendStarted = true;
    later.failure = "The AI agent did not answer in time";
    folder.save(later);

    const std::vector<QueuedCapture> loaded = folder.load();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0], first);
    EXPECT_EQ(loaded[1], later);
    EXPECT_EQ(loaded[0].stage(), "saved");
    EXPECT_EQ(loaded[1].stage(), "failed");
    EXPECT_EQ(folder.pictures(later).at(1), png(21, 10));
    EXPECT_EQ(folder.usage().captures, 2);
}

TEST_F(CaptureQueueFolderTest, FilesAreTheOwnersAloneWhateverTheUmask) {
    folder.setAccount("user-1");
    const mode_t previous = ::umask(0);
    const QueuedCapture item = capture(1000);
    saveNew(item);
    folder.save(item);
    ::umask(previous);
    const auto ownerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const auto ownerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    for (const QString& path : {folder.root(), folder.accountFolder()}) {
        EXPECT_EQ(QFileInfo(path).permissions() & (ownerOnlyFolder | others), ownerOnlyFolder) << path.toStdString();
    }
    for (const QString& name : {CaptureQueueFolder::itemFileName(item.id), CaptureQueueFolder::pictureFileName(item.id, 0)}) {
        EXPECT_EQ(QFileInfo(file(name)).permissions() & (ownerOnlyFile | others | QFile::ExeOwner), ownerOnlyFile) << name.toStdString();
    }
}

TEST_F(CaptureQueueFolderTest, AnAccountSeesOnlyItsOwnItemsAndNoIDReachesOutOfTheQueue) {
    folder.setAccount("user-1");
    const QueuedCapture mine = capture(1000);
    saveNew(mine);
    for (const std::string account : {"user-2", "../user-1", "..", "a/b", ""}) {
        folder.setAccount(account);
        EXPECT_TRUE(folder.load().empty()) << account;
        EXPECT_EQ(folder.usage().captures, 0) << account;
        if (!account.empty()) {
            EXPECT_EQ(QFileInfo(folder.accountFolder()).path(), folder.root()) << account;
            EXPECT_FALSE(QFileInfo(folder.accountFolder()).fileName().startsWith('.')) << account;
        }
    }
    folder.setAccount(std::nullopt);
    EXPECT_THROW(folder.save(mine), nuvlo::capture::CaptureQueueError);
    folder.setAccount("user-1");
    ASSERT_EQ(folder.load().size(), 1u);
    folder.remove(mine.id);
    EXPECT_TRUE(folder.load().empty());
    EXPECT_TRUE(QDir(folder.accountFolder()).entryList(QDir::Files).isEmpty()) << "the item and its pictures are gone";
}

// Each damage sets that item aside with its pictures; the sound item still loads.
TEST_F(CaptureQueueFolderTest, AnUnreadableItemIsSetAsideAndTheOthersLoad) {
    struct Damage {
        const char* name;
        std::function<void(CaptureQueueFolderTest&, const QueuedCapture&)> apply;
    };
    const auto overwrite = [](const QString& path, const QByteArray& data) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(data);
    };
    const std::vector<Damage> damages = {
        {"item cut short", [&](auto& t, const auto& item) {
             QFile in(t.file(CaptureQueueFolder::itemFileName(item.id)));
             ASSERT_TRUE(in.open(QIODevice::ReadOnly));
             const QByteArray whole = in.readAll();
             in.close();
             overwrite(t.file(CaptureQueueFolder::itemFileName(item.id)), whole.left(whole.size() / 2));
         }},
        {"item empty", [&](auto& t, const auto& item) { overwrite(t.file(CaptureQueueFolder::itemFileName(item.id)), {}); }},
        {"item of another shape", [&](auto& t, const auto& item) {
             overwrite(t.file(CaptureQueueFolder::itemFileName(item.id)), R"({"version": 1, "id": 7})");
         }},
        {"picture cut short", [&](auto& t, const auto& item) {
             const QByteArray whole = png(20, 10);
             overwrite(t.file(CaptureQueueFolder::pictureFileName(item.id, 0)), whole.left(whole.size() - 5));
         }},
        {"picture missing", [&](auto& t, const auto& item) { QFile::remove(t.file(CaptureQueueFolder::pictureFileName(item.id, 0))); }},
    };
    folder.setAccount("user-1");
    const QueuedCapture sound = capture(500);
    saveNew(sound);
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        const QueuedCapture item = capture(1000);
        saveNew(item);
        damage.apply(*this, item);
        const std::vector<QueuedCapture> loaded = folder.load();
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded[0].id, sound.id);
        EXPECT_TRUE(QFile::exists(file(CaptureQueueFolder::itemFileName(item.id) + ".set-aside")));
        EXPECT_FALSE(QFile::exists(file(CaptureQueueFolder::itemFileName(item.id))));
        EXPECT_EQ(folder.usage().captures, 1) << "what is set aside no longer counts";
    }
}

}  // namespace
