#include "Nuvlo_Capture/Posting/CaptureQueueFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

#include "NuvloRuntime/Logging.h"

namespace nuvlo::capture {

namespace {

constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr const char* kSetAsideSuffix = ".set-aside";
// Pictures without an item are what a crash between writing a capture's pictures and its item
// leaves; younger ones may belong to a capture being written now.
constexpr qint64 kOrphanAgeMs = 60'000;

// The end every whole PNG file has: the IEND chunk with its CRC.
const QByteArray kPNGEnd = QByteArray::fromHex("0000000049454e44ae426082");

QString qs(const std::string& text) { return QString::fromStdString(text); }
std::string ss(const QString& text) { return text.toStdString(); }

void makeOwnerOnlyFolder(const QString& path) {
    if (!QDir().mkpath(path)) throw CaptureQueueError("cannot make the folder " + ss(path));
    if (!QFile::setPermissions(path, kOwnerOnlyFolder)) throw CaptureQueueError("cannot restrict the folder " + ss(path));
}

void writeOwnerOnly(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw CaptureQueueError("cannot write " + ss(path) + ": " + ss(file.errorString()));
    // On the new file before a byte is in it: nobody else ever reads the capture.
    file.setPermissions(kOwnerOnlyFile);
    if (file.write(data) != data.size() || !file.commit()) {
        throw CaptureQueueError("cannot write " + ss(path) + ": " + ss(file.errorString()));
    }
}

QJsonObject toJSON(const QueuedCapture& capture) {
    QJsonObject destination{{"workspaceId", qs(capture.destination.workspaceID)},
                            {"memberId", qs(capture.destination.memberID)},
                            {"groupId", qs(capture.destination.groupID)},
                            {"isWorkspacePublic", capture.destination.isWorkspacePublic}};
    QJsonArray pictures;
    for (const auto& size : capture.pictures) pictures.append(QJsonObject{{"width", size.width}, {"height", size.height}});
    QJsonArray urls;
    for (const auto& url : capture.uploadedURLs) urls.append(qs(url));
    QJsonObject item{{"version", 1},
                     {"id", capture.id.toString(QUuid::WithoutBraces).toUpper()},
                     {"stage", qs(capture.stage())},
                     {"createdAtMs", static_cast<qint64>(capture.createdAtMs)},
                     {"text", qs(capture.text)},
                     {"destination", destination},
                     {"pictures", pictures},
                     {"uploadedURLs", urls},
                     {"sendStarted", capture.sendStarted},
                     {"waitsForUser", capture.waitsForUser}};
    if (capture.recognizedTexts) {
        QJsonArray texts;
        for (const auto& text : *capture.recognizedTexts) texts.append(qs(text));
        item.insert("recognizedTexts", texts);
    }
    if (capture.failure) item.insert("failure", qs(*capture.failure));
    return item;
}

// The item, or why it cannot be one.
std::optional<QueuedCapture> fromJSON(const QJsonObject& item, std::string& why) {
    const auto fail = [&](std::string reason) -> std::optional<QueuedCapture> {
        why = std::move(reason);
        return std::nullopt;
    };
    if (item.value("version").toInt() != 1) return fail("unknown version");
    QueuedCapture capture;
    capture.id = QUuid::fromString(item.value("id").toString());
    if (capture.id.isNull()) return fail("no id");
    if (!item.value("createdAtMs").isDouble()) return fail("no creation time");
    capture.createdAtMs = item.value("createdAtMs").toInteger();
    if (!item.value("text").isString()) return fail("no text");
    capture.text = ss(item.value("text").toString());
    const QJsonObject destination = item.value("destination").toObject();
    for (const char* key : {"workspaceId", "memberId", "groupId"}) {
        if (destination.value(key).toString().isEmpty()) return fail(std::string("no destination ") + key);
    }
    capture.destination = {ss(destination.value("workspaceId").toString()), ss(destination.value("memberId").toString()),
                           ss(destination.value("groupId").toString()), destination.value("isWorkspacePublic").toBool()};
    const QJsonArray pictures = item.value("pictures").toArray();
    if (pictures.isEmpty()) return fail("no pictures");
    for (const QJsonValue& picture : pictures) {
        const int width = picture.toObject().value("width").toInt();
        const int height = picture.toObject().value("height").toInt();
        if (width <= 0 || height <= 0) return fail("a picture without a size");
        capture.pictures.push_back({width, height});
    }
    for (const QJsonValue& url : item.value("uploadedURLs").toArray()) {
        if (!url.isString() || url.toString().isEmpty()) return fail("an empty uploaded address");
        capture.uploadedURLs.push_back(ss(url.toString()));
    }
    if (capture.uploadedURLs.size() > capture.pictures.size()) return fail("more addresses than pictures");
    if (item.contains("recognizedTexts")) {
        std::vector<std::string> texts;
        for (const QJsonValue& text : item.value("recognizedTexts").toArray()) texts.push_back(ss(text.toString()));
        if (texts.size() != capture.pictures.size()) return fail("not one text per picture");
        capture.recognizedTexts = std::move(texts);
    }
    capture.sendStarted = item.value("sendStarted").toBool();
    capture.waitsForUser = item.value("waitsForUser").toBool();
    if (item.value("failure").isString()) capture.failure = ss(item.value("failure").toString());
    return capture;
}

}  // namespace

std::string QueuedCapture::stage() const {
    if (failure) return "failed";
    if (sendStarted) return "sending";
    if (uploaded()) return "uploaded";
    return "saved";
}

CaptureQueueFolder::CaptureQueueFolder(QString root) : root_(std::move(root)) {}

QString CaptureQueueFolder::defaultRoot(const QString& programName) {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state)) state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + "/" + programName + "/queue";
}

QString CaptureQueueFolder::accountFolderName(std::string_view accountID) {
    const QByteArray id(accountID.data(), static_cast<qsizetype>(accountID.size()));
    return QStringLiteral("a-") +
           QString::fromLatin1(id.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

void CaptureQueueFolder::setAccount(std::optional<std::string> accountID) {
    if (accountID && accountID->empty()) accountID.reset();
    account_ = std::move(accountID);
}

QString CaptureQueueFolder::accountFolder() const {
    return account_ ? root_ + "/" + accountFolderName(*account_) : QString();
}

QString CaptureQueueFolder::itemFileName(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper() + ".json"; }

QString CaptureQueueFolder::pictureFileName(const QUuid& id, std::size_t index) {
    return id.toString(QUuid::WithoutBraces).toUpper() + "-" + QString::number(index) + ".png";
}

void CaptureQueueFolder::saveNew(const QString& folder, const QueuedCapture& capture, const std::vector<QByteArray>& pngs) {
    if (folder.isEmpty()) throw CaptureQueueError("no account is signed in");
    // The queue's own folder too: it names the accounts that have captures waiting.
    makeOwnerOnlyFolder(QFileInfo(folder).path());
    makeOwnerOnlyFolder(folder);
    for (std::size_t i = 0; i < pngs.size(); ++i) writeOwnerOnly(folder + "/" + pictureFileName(capture.id, i), pngs[i]);
    writeOwnerOnly(folder + "/" + itemFileName(capture.id), QJsonDocument(toJSON(capture)).toJson(QJsonDocument::Compact));
}

void CaptureQueueFolder::save(const QueuedCapture& capture) {
    const QString folder = accountFolder();
    if (folder.isEmpty()) throw CaptureQueueError("no account is signed in");
    makeOwnerOnlyFolder(root_);
    makeOwnerOnlyFolder(folder);
    writeOwnerOnly(folder + "/" + itemFileName(capture.id), QJsonDocument(toJSON(capture)).toJson(QJsonDocument::Compact));
}

QByteArray CaptureQueueFolder::picture(const QUuid& id, std::size_t index) const {
    const QString path = accountFolder() + "/" + pictureFileName(id, index);
    QFile file(path);
    if (accountFolder().isEmpty() || !file.open(QIODevice::ReadOnly)) throw CaptureQueueError("cannot read " + ss(path));
    return file.readAll();
}

void CaptureQueueFolder::remove(const QUuid& id) {
    const QString folder = accountFolder();
    if (folder.isEmpty()) return;
    const QString item = folder + "/" + itemFileName(id);
    if (QFile::exists(item) && !QFile::remove(item)) throw CaptureQueueError("cannot remove " + ss(item));
    const QString prefix = id.toString(QUuid::WithoutBraces).toUpper() + "-";
    for (const QString& name : QDir(folder).entryList({prefix + "*.png"}, QDir::Files)) QFile::remove(folder + "/" + name);
}

std::optional<QueuedCapture> CaptureQueueFolder::read(const QString& itemPath) const {
    const QUuid namedID = QUuid::fromString(QFileInfo(itemPath).completeBaseName());
    QFile file(itemPath);
    std::string why;
    std::optional<QueuedCapture> capture;
    if (!file.open(QIODevice::ReadOnly)) {
        why = "unreadable: " + ss(file.errorString());
    } else {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            why = "not JSON: " + ss(error.errorString());
        } else {
            capture = fromJSON(document.object(), why);
        }
    }
    if (capture && capture->id != namedID) {
        capture.reset();
        why = "its id is not its name";
    }
    for (std::size_t i = 0; capture && i < capture->pictures.size(); ++i) {
        QFile picture(accountFolder() + "/" + pictureFileName(capture->id, i));
        if (!picture.open(QIODevice::ReadOnly) || picture.size() < kPNGEnd.size()) {
            capture.reset();
            why = "picture " + std::to_string(i) + " missing";
            break;
        }
        picture.seek(picture.size() - kPNGEnd.size());
        if (picture.read(kPNGEnd.size()) != kPNGEnd) {
            capture.reset();
            why = "picture " + std::to_string(i) + " cut short";
        }
    }
    if (!capture) setAside(itemPath, namedID, why);
    return capture;
}

void CaptureQueueFolder::setAside(const QString& itemPath, const QUuid& id, const std::string& why) const {
    runtime::logger("CaptureQueue")->warn("set aside the queued capture {}: {}", ss(QFileInfo(itemPath).fileName()), why);
    QFile::rename(itemPath, itemPath + kSetAsideSuffix);
    if (id.isNull()) return;
    const QString folder = QFileInfo(itemPath).path();
    const QString prefix = id.toString(QUuid::WithoutBraces).toUpper() + "-";
    for (const QString& name : QDir(folder).entryList({prefix + "*.png"}, QDir::Files)) {
        QFile::rename(folder + "/" + name, folder + "/" + name + kSetAsideSuffix);
    }
}

std::vector<QueuedCapture> CaptureQueueFolder::load() {
    std::vector<QueuedCapture> captures;
    const QString folder = accountFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return captures;
    QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        if (auto capture = read(folder + "/" + name)) captures.push_back(std::move(*capture));
    }
    // Pictures whose item was never written (a crash in between) or already removed.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const QFileInfo& picture : dir.entryInfoList({QStringLiteral("*.png")}, QDir::Files)) {
        const QString id = picture.fileName().section('-', 0, 4);
        if (QFile::exists(folder + "/" + id + ".json")) continue;
        if (now - picture.lastModified().toMSecsSinceEpoch() > kOrphanAgeMs) QFile::remove(picture.filePath());
    }
    std::sort(captures.begin(), captures.end(), [](const auto& a, const auto& b) { return a.createdAtMs < b.createdAtMs; });
    return captures;
}

CaptureQueueFolder::Usage CaptureQueueFolder::usage() const {
    Usage usage;
    const QString folder = accountFolder();
    if (folder.isEmpty()) return usage;
    for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("*.json"), QStringLiteral("*.png")}, QDir::Files)) {
        usage.bytes += file.size();
        if (file.suffix() == QLatin1String("json")) ++usage.captures;
    }
    return usage;
}

}  // namespace nuvlo::capture
