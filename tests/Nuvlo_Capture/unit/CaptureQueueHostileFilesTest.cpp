// The capture queue's folder holding what anyone could have put there: links to pipes and
// devices, sparse files of gigabytes, items of the right shape with wrong contents, a link in
// place of an account's folder. Each is set aside on its own, the sound capture beside it loads,
// nothing outside the state folder is read or written, and modes end owner-only.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <spdlog/sinks/ostream_sink.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Nuvlo_Capture/Posting/CaptureQueue.h"
#include "Nuvlo_Capture/Posting/CaptureQueueFolder.h"
#include "NuvloRuntime/Logging.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::capture::CaptureQueue;
using nuvlo::capture::CaptureQueueFolder;
using nuvlo::capture::QueuedCapture;

QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 140, 90));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

QueuedCapture capture(std::int64_t createdAtMs) {
    QueuedCapture item;
    item.id = QUuid::createUuid();
    item.createdAtMs = createdAtMs;
    item.text = "kept";
    item.destination = {"ws-1", "member-1", "group-1", false};
    item.pictures = {{20, 10}};
    return item;
}

mode_t modeOf(const QString& path) {
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

void writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(data), data.size());
}

void sparseFile(const QString& path, qint64 size, const QByteArray& tail) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(file.resize(size - tail.size()));
    ASSERT_TRUE(file.seek(size - tail.size()));
    ASSERT_EQ(file.write(tail), tail.size());
}

class CaptureQueueHostileFiles : public ::testing::Test {
public:
    void SetUp() override {
        logSink = std::make_shared<spdlog::sinks::ostream_sink_mt>(logText);
        logSink->set_pattern("%v");
        nuvlo::runtime::addLogSink(logSink);
        ASSERT_TRUE(QDir().mkpath(outside()));
        writeFile(outside() + "/secret.txt", "outside the state folder");
        ::chmod(QFile::encodeName(outside()).constData(), 0755);
    }
    void TearDown() override { nuvlo::runtime::removeLogSink(logSink); }

    QString outside() const { return home.filePath("elsewhere"); }
    QString item(const QueuedCapture& c) const { return folder.accountFolder() + "/" + CaptureQueueFolder::itemFileName(c.id); }
    QString picture(const QueuedCapture& c) const { return folder.accountFolder() + "/" + CaptureQueueFolder::pictureFileName(c.id, 0); }
    // A capture written as the program writes it, then its item rewritten from `change`.
    QueuedCapture plant(const std::function<void(QJsonObject&)>& change) {
        QueuedCapture planted = capture(2000);
        folder.saveNew(planted, {png(20, 10)});
        QFile file(item(planted));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        change(object);
        writeFile(item(planted), QJsonDocument(object).toJson());
        return planted;
    }
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        std::istringstream in(logText.str());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    QTemporaryDir home;
    CaptureQueueFolder folder{home.filePath("state/nuvlo-capture/queue"), [] { return std::string("assets.test"); }};
    std::ostringstream logText;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> logSink;
};

// Each hostile item beside a sound one: the load ends at once, the sound capture loads, the
// hostile one is set aside with one short line, and the folder's modes end owner-only.
TEST_F(CaptureQueueHostileFiles, EachHostileItemIsSetAsideAndTheSoundOneLoads) {
    struct Case {
        const char* name;
        std::function<QString(CaptureQueueHostileFiles&)> plant;  // the item's path
    };
    const QByteArray pngEnd = QByteArray::fromHex("0000000049454e44ae426082");
    const auto withURLs = [](QStringList urls) {
        return [urls](CaptureQueueHostileFiles& t) {
            return t.item(t.plant([&](QJsonObject& o) { o["uploadedURLs"] = QJsonArray::fromStringList(urls); }));
        };
    };
    const std::vector<Case> cases = {
        {"item linked to a pipe", [](auto& t) {
             const QString fifo = t.outside() + "/pipe";
             ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
             const QueuedCapture c = t.plant([](QJsonObject&) {});
             QFile::remove(t.item(c));
             QFile::link(fifo, t.item(c));
             return t.item(c);
         }},
        {"item that is a pipe", [](auto& t) {
             const QueuedCapture c = t.plant([](QJsonObject&) {});
             QFile::remove(t.item(c));
             ::mkfifo(QFile::encodeName(t.item(c)).constData(), 0600);
             return t.item(c);
         }},
        {"item linked to /dev/zero", [](auto& t) {
             const QueuedCapture c = t.plant([](QJsonObject&) {});
             QFile::remove(t.item(c));
             QFile::link("/dev/zero", t.item(c));
             return t.item(c);
         }},
        {"sparse item of 2 GiB", [](auto& t) {
             const QueuedCapture c = t.plant([](QJsonObject&) {});
             sparseFile(t.item(c), qint64(2) << 30, "}");
             return t.item(c);
         }},
        {"item with a text of 1 MiB", [](auto& t) {
             return t.item(t.plant([](QJsonObject& o) { o["text"] = QString(1 << 20, QChar('x')); }));
         }},
        {"item with a text of 64 MiB", [](auto& t) {
             return t.item(t.plant([](QJsonObject& o) { o["text"] = QString(64 << 20, QChar('x')); }));
         }},
        {"sparse picture of 2 GiB ending as a PNG", [&](auto& t) {
             const QueuedCapture c = t.plant([](QJsonObject&) {});
             sparseFile(t.picture(c), qint64(2) << 30, png(20, 10).left(33) + pngEnd);
             return t.item(c);
         }},
        {"picture linked to a PNG elsewhere", [](auto& t) {
             const QueuedCapture c = t.plant([](QJsonObject&) {});
             writeFile(t.outside() + "/elsewhere.png", png(20, 10));
             QFile::remove(t.picture(c));
             QFile::link(t.outside() + "/elsewhere.png", t.picture(c));
             return t.item(c);
         }},
        {"picture of another size", [](auto& t) {
             const QueuedCapture c = t.plant([](QJsonObject&) {});
             writeFile(t.picture(c), png(21, 10));
             return t.item(c);
         }},
        {"picture size of 2147483647 squared", [](auto& t) {
             return t.item(t.plant([](QJsonObject& o) {
                 o["pictures"] = QJsonArray{QJsonObject{{"width", 2147483647}, {"height", 2147483647}}};
             }));
         }},
        {"address of a local file", withURLs({"file:///etc/shadow"})},
        {"address of a script", withURLs({"javascript:alert(1)"})},
        {"address in the clear", withURLs({"http://assets.test/a.png"})},
        {"address of another host", withURLs({"https://assets.test.evil.test/a.png"})},
        {"address with credentials", withURLs({"https://user@assets.test/a.png"})},
        {"address of another port", withURLs({"https://assets.test:8443/a.png"})},
    };
    folder.setAccount("user-1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logText.str("");
        const QueuedCapture sound = capture(1000);
        folder.saveNew(sound, {png(20, 10)});
        const QString hostile = c.plant(*this);
        const auto started = std::chrono::steady_clock::now();
        const std::vector<QueuedCapture> loaded = folder.load();
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "the load read what it should not";
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded[0], sound);
        EXPECT_EQ(folder.pictures(loaded[0]).at(0), png(20, 10));
        EXPECT_TRUE(QFileInfo(hostile + ".set-aside").exists() || QFileInfo(hostile + ".set-aside").isSymLink());
        EXPECT_FALSE(QFileInfo(hostile).exists() || QFileInfo(hostile).isSymLink());
        const auto lines = logLines();
        ASSERT_EQ(lines.size(), 1u) << logText.str().substr(0, 2000);
        EXPECT_LT(lines[0].size(), 1024u);
        EXPECT_NE(lines[0].find("set aside"), std::string::npos);
        EXPECT_EQ(folder.usage().captures, 1);
        folder.remove(sound.id);
    }
    // The sound uploaded address passes.
    QueuedCapture uploaded = capture(3000);
    uploaded.uploadedURLs = {"https://ASSETS.test/u/a.png?x=1"};
    folder.saveNew(uploaded, {png(20, 10)});
    ASSERT_EQ(folder.load().size(), 1u);
    EXPECT_EQ(QFile(outside() + "/secret.txt").size(), 24) << "nothing outside the state folder was written";
}

// Files and folders found with wider modes are the owner's alone once loaded or written.
TEST_F(CaptureQueueHostileFiles, FoundModesAreTightened) {
    folder.setAccount("user-1");
    const QueuedCapture sound = capture(1000);
    folder.saveNew(sound, {png(20, 10)});
    for (const QString& path : {folder.root(), folder.accountFolder(), item(sound), picture(sound)}) {
        ::chmod(QFile::encodeName(path).constData(), 0777);
    }
    ASSERT_EQ(folder.load().size(), 1u);
    EXPECT_EQ(modeOf(folder.root()), 0700u);
    EXPECT_EQ(modeOf(folder.accountFolder()), 0700u);
    EXPECT_EQ(modeOf(item(sound)), 0600u);
    EXPECT_EQ(modeOf(picture(sound)), 0600u);
}

// A link where an account's folder belongs is never followed: what it points at is neither
// loaded nor written to nor changed, and the account's next capture goes to a folder of its own.
TEST_F(CaptureQueueHostileFiles, ALinkedAccountFolderIsSetAsideAndNeverFollowed) {
    folder.setAccount("user-1");
    const QString target = outside() + "/planted";
    ASSERT_TRUE(QDir().mkpath(target));
    ::chmod(QFile::encodeName(target).constData(), 0755);
    // A sound-looking capture planted in the link's target.
    {
        CaptureQueueFolder planter(home.filePath("planter"), [] { return std::string("assets.test"); });
        planter.setAccount("user-1");
        const QueuedCapture planted = capture(500);
        planter.saveNew(planted, {png(20, 10)});
        for (const QString& name : QDir(planter.accountFolder()).entryList(QDir::Files)) {
            QFile::copy(planter.accountFolder() + "/" + name, target + "/" + name);
        }
    }
    const QStringList plantedFiles = QDir(target).entryList(QDir::Files);
    ASSERT_EQ(plantedFiles.size(), 2);
    ASSERT_TRUE(QDir().mkpath(folder.root()));
    ASSERT_TRUE(QFile::link(target, folder.accountFolder()));

    EXPECT_TRUE(folder.load().empty()) << "the planted capture was loaded";
    EXPECT_TRUE(QFileInfo(folder.accountFolder() + ".set-aside").isSymLink());
    const QueuedCapture mine = capture(1000);
    folder.saveNew(mine, {png(20, 10)});
    EXPECT_FALSE(QFileInfo(folder.accountFolder()).isSymLink());
    EXPECT_EQ(QDir(target).entryList(QDir::Files), plantedFiles) << "written into the link's target";
    EXPECT_EQ(modeOf(target), 0755u) << "the link's target changed mode";
    const auto loaded = folder.load();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].id, mine.id);
}

// Writes and reads asked one after another are done in that order.
TEST_F(CaptureQueueHostileFiles, TheQueueDoesWhatIsAskedInTheOrderAsked) {
    CaptureQueue queue(folder.root(), [] { return std::string("assets.test"); });
    QueuedCapture kept = capture(1000);
    auto saved = queue.saveNew("user-1", kept, {png(20, 10)});
    kept.uploadedURLs = {"https://assets.test/a.png"};
    queue.save("user-1", kept);
    auto loading = queue.load("user-1");
    // Not the future's own wait: that runs a task still queued on the waiting thread, ahead of
    // those asked before it.
    queue.waitForIdle();
    EXPECT_EQ(saved.result(), "");
    ASSERT_TRUE(loading.result().ok()) << loading.result().failure;
    ASSERT_EQ(loading.result().value.size(), 1u) << logText.str();
    EXPECT_EQ(loading.result().value[0], kept);
    queue.remove("user-1", kept.id);
    auto counting = queue.usage("user-1");
    queue.waitForIdle();
    EXPECT_EQ(counting.result().value.captures, 0);
}

}  // namespace
