#include "Nuvlo_Capture/Posting/CaptureQueueFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "NuvloRuntime/Logging.h"
#include "NuvloRuntime/Redaction.h"

namespace nuvlo::capture {

namespace {

constexpr mode_t kOwnerOnlyFile = 0600;
constexpr mode_t kOwnerOnlyFolder = 0700;
constexpr std::string_view kSetAsideSuffix = ".set-aside";
// Pictures without an item are what a crash between writing a capture's pictures and its item
// leaves; younger ones may belong to a capture being written now.
constexpr qint64 kOrphanAgeMs = 60'000;

// Every PNG starts with its signature and the IHDR chunk (width and height, big-endian), and a
// whole one ends with the IEND chunk and its CRC.
const QByteArray kPNGStart = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
const QByteArray kPNGEnd = QByteArray::fromHex("0000000049454e44ae426082");
constexpr qsizetype kPNGHeadBytes = 24;

QString qs(const std::string& text) { return QString::fromStdString(text); }
std::string ss(const QString& text) { return text.toStdString(); }
std::string systemReason(int error) { return std::strerror(error); }

void logLine(const std::string& text) { runtime::logger("CaptureQueue")->warn("{}", text); }

// An open file descriptor, closed with its owner.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }

    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }

private:
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};

// The names in an opened folder ("." and ".." left out).
std::vector<std::string> namesIn(int folder) {
    std::vector<std::string> names;
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return names;
    DIR* listing = ::fdopendir(copy);
    if (listing == nullptr) {
        ::close(copy);
        return names;
    }
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(listing);
    return names;
}

// Gives a folder or file found with wider modes the owner-only ones.
void tighten(int fd, const struct stat& status, mode_t wanted) {
    if ((status.st_mode & 07777) != wanted) ::fchmod(fd, wanted);
}

// A name of the folder moved aside: the link, file or item found there stays for whoever wants to
// look at it, and no longer stands where the queue reads or writes.
void setAsideName(int folder, const std::string& name) {
    const std::string aside = name + std::string(kSetAsideSuffix);
    ::renameat(folder, name.c_str(), folder, aside.c_str());
}

// The folder `name` inside `parent`, opened without following a link, checked to be a folder of
// this user and given mode 0700. Anything else found under the name is set aside; with `create`
// a new folder is made in its place. Nothing (an invalid descriptor) when there is no folder and
// none is to be made.
Descriptor openFolderAt(int parent, const std::string& name, bool create, const std::string& shownName) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        Descriptor folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder) {
            struct stat status {};
            if (::fstat(folder.get(), &status) != 0) throw CaptureQueueError("cannot read " + shownName + ": " + systemReason(errno));
            if (status.st_uid != ::geteuid()) throw CaptureQueueError(shownName + " belongs to another user");
            tighten(folder.get(), status, kOwnerOnlyFolder);
            return folder;
        }
        const int error = errno;
        if (error == ENOENT) {
            if (!create) return {};
            if (::mkdirat(parent, name.c_str(), kOwnerOnlyFolder) != 0 && errno != EEXIST) {
                throw CaptureQueueError("cannot make " + shownName + ": " + systemReason(errno));
            }
            continue;
        }
        if (error == ELOOP || error == ENOTDIR) {
            // A link (to anywhere) or a file where the folder belongs: never followed, never
            // written into.
            logLine("set aside " + shownName + ": not a folder of its own");
            setAsideName(parent, name);
            if (!create) return {};
            continue;
        }
        throw CaptureQueueError("cannot open " + shownName + ": " + systemReason(error));
    }
    throw CaptureQueueError("cannot open " + shownName);
}

// A regular file of the folder, opened without following a link and without waiting on a pipe
// or device, checked on the opened file; its size at most `cap`.
struct OpenedFile {
    Descriptor fd;
    std::int64_t size = 0;
};

std::optional<OpenedFile> openRegularAt(int folder, const std::string& name, std::int64_t cap, std::string& why) {
    OpenedFile file{Descriptor(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)), 0};
    if (!file.fd) {
        why = errno == ELOOP ? "a link, not a file" : "cannot be opened: " + systemReason(errno);
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(file.fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        why = "not a regular file";
        return std::nullopt;
    }
    if (status.st_uid != ::geteuid()) {
        why = "belongs to another user";
        return std::nullopt;
    }
    if (status.st_size > cap) {
        why = "larger than " + std::to_string(cap) + " bytes";
        return std::nullopt;
    }
    tighten(file.fd.get(), status, kOwnerOnlyFile);
    file.size = status.st_size;
    return file;
}

// `length` bytes at `offset`, or fewer when the file ends first.
QByteArray readAt(int fd, std::int64_t offset, qsizetype length) {
    QByteArray data(length, Qt::Uninitialized);
    qsizetype done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, data.data() + done, static_cast<std::size_t>(length - done), offset + done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += got;
    }
    data.truncate(done);
    return data;
}

// The whole file, at most `cap` bytes (a file that grows past its checked size is not read on).
std::optional<QByteArray> readRegularAt(int folder, const std::string& name, std::int64_t cap, std::string& why) {
    auto file = openRegularAt(folder, name, cap, why);
    if (!file) return std::nullopt;
    QByteArray data = readAt(file->fd.get(), 0, static_cast<qsizetype>(file->size));
    if (data.size() != file->size) {
        why = "cut short while read";
        return std::nullopt;
    }
    return data;
}

std::uint32_t bigEndian32(const QByteArray& data, qsizetype at) {
    std::uint32_t value = 0;
    for (qsizetype i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(data[at + i]);
    return value;
}

// Why the PNG's start and end do not make it the picture of `size`; empty when they do.
std::string pictureProblem(const QByteArray& head, const QByteArray& tail, const QueuedCapture::PictureSize& size) {
    if (head.size() < kPNGHeadBytes || !head.startsWith(kPNGStart)) return "not a PNG file";
    if (bigEndian32(head, 16) != static_cast<std::uint32_t>(size.width) ||
        bigEndian32(head, 20) != static_cast<std::uint32_t>(size.height)) {
        return "not of the size its item gives";
    }
    if (tail != kPNGEnd) return "cut short";
    return {};
}

void writeAll(int fd, const QByteArray& data, const std::string& shownName) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t wrote = ::write(fd, data.constData() + done, static_cast<std::size_t>(data.size() - done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) throw CaptureQueueError("cannot write " + shownName + ": " + systemReason(wrote < 0 ? errno : ENOSPC));
        done += wrote;
    }
}

// Writes a new file beside the old one and renames it over: a crash leaves one or the other.
// The new file is the owner's alone before a byte is in it, whatever the umask.
void replaceFileAt(int folder, const std::string& name, const QByteArray& data) {
    const std::string temporary =
        "." + name + ".new-" + std::to_string(QRandomGenerator::global()->generate64());
    Descriptor file(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOwnerOnlyFile));
    if (!file) throw CaptureQueueError("cannot write " + name + ": " + systemReason(errno));
    try {
        if (::fchmod(file.get(), kOwnerOnlyFile) != 0) throw CaptureQueueError("cannot restrict " + name + ": " + systemReason(errno));
        writeAll(file.get(), data, name);
        if (::fdatasync(file.get()) != 0) throw CaptureQueueError("cannot write " + name + ": " + systemReason(errno));
        if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
            throw CaptureQueueError("cannot write " + name + ": " + systemReason(errno));
        }
    } catch (...) {
        ::unlinkat(folder, temporary.c_str(), 0);
        throw;
    }
}

bool isItemName(const std::string& name, QUuid* id = nullptr) {
    if (name.size() != 36 + 5 || !name.ends_with(".json")) return false;
    const QUuid parsed = QUuid::fromString(QLatin1StringView(name.data(), 36));
    if (parsed.isNull()) return false;
    if (id != nullptr) *id = parsed;
    return true;
}

// "<ID>-<n>.png": the ID of a picture file.
std::optional<std::string> pictureOwner(const std::string& name) {
    if (name.size() < 36 + 6 || name[36] != '-' || !name.ends_with(".png")) return std::nullopt;
    if (QUuid::fromString(QLatin1StringView(name.data(), 36)).isNull()) return std::nullopt;
    return name.substr(0, 36);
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

// A string field within its cap, or nothing.
std::optional<std::string> textField(const QJsonValue& value, std::size_t cap) {
    if (!value.isString()) return std::nullopt;
    std::string text = ss(value.toString());
    if (text.size() > cap) return std::nullopt;
    return text;
}

// The item, or why it cannot be one.
std::optional<QueuedCapture> fromJSON(const QJsonObject& item, const CaptureQueueFolder& folder, std::string& why) {
    using Limits = CaptureQueueLimits;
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
    const auto text = textField(item.value("text"), Limits::kTextBytes);
    if (!text) return fail("no text, or a text over " + std::to_string(Limits::kTextBytes) + " bytes");
    capture.text = *text;
    const QJsonObject destination = item.value("destination").toObject();
    std::string ids[3];
    const char* keys[3] = {"workspaceId", "memberId", "groupId"};
    for (int i = 0; i < 3; ++i) {
        const auto id = textField(destination.value(keys[i]), Limits::kFieldBytes);
        if (!id || id->empty()) return fail(std::string("no destination ") + keys[i]);
        ids[i] = *id;
    }
    capture.destination = {ids[0], ids[1], ids[2], destination.value("isWorkspacePublic").toBool()};
    const QJsonArray pictures = item.value("pictures").toArray();
    if (pictures.isEmpty()) return fail("no pictures");
    if (static_cast<std::size_t>(pictures.size()) > Limits::kPictures) return fail("more pictures than a capture has");
    for (const QJsonValue& picture : pictures) {
        const QJsonValue width = picture.toObject().value("width");
        const QJsonValue height = picture.toObject().value("height");
        if (!width.isDouble() || !height.isDouble()) return fail("a picture without a size");
        const double w = width.toDouble();
        const double h = height.toDouble();
        if (w < 1 || h < 1 || w > Limits::kPictureSide || h > Limits::kPictureSide || w != static_cast<int>(w) ||
            h != static_cast<int>(h) || w * h > static_cast<double>(Limits::kPicturePixels)) {
            return fail("a picture size beyond a capture's");
        }
        capture.pictures.push_back({static_cast<int>(w), static_cast<int>(h)});
    }
    for (const QJsonValue& url : item.value("uploadedURLs").toArray()) {
        const auto address = textField(url, Limits::kAddressBytes);
        if (!address || address->empty()) return fail("an empty uploaded address");
        if (!folder.isStorageAddress(*address)) return fail("an uploaded address not of the object storage");
        capture.uploadedURLs.push_back(*address);
    }
    if (capture.uploadedURLs.size() > capture.pictures.size()) return fail("more addresses than pictures");
    if (item.contains("recognizedTexts")) {
        std::vector<std::string> texts;
        for (const QJsonValue& value : item.value("recognizedTexts").toArray()) {
            const auto recognized = textField(value, Limits::kRecognizedTextBytes);
            if (!recognized) return fail("a recognised text that is none or over its cap");
            texts.push_back(*recognized);
        }
        if (texts.size() != capture.pictures.size()) return fail("not one text per picture");
        capture.recognizedTexts = std::move(texts);
    }
    capture.sendStarted = item.value("sendStarted").toBool();
    capture.waitsForUser = item.value("waitsForUser").toBool();
    // This program's own words, shown in the capture's row: a long one is cut, not refused.
    if (item.value("failure").isString()) capture.failure = runtime::cutText(ss(item.value("failure").toString()), Limits::kFailureBytes);
    return capture;
}

// The queue's folder, opened (made when `create`) without following a link at its last step;
// the folders above it are the user's own state folders, followed as any program does.
Descriptor openRoot(const QString& root, bool create) {
    const QFileInfo info(root);
    const QString parentPath = info.path();
    if (create && !QDir().mkpath(parentPath)) throw CaptureQueueError("cannot make the folder " + ss(parentPath));
    Descriptor parent(::open(QFile::encodeName(parentPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent) {
        if (errno == ENOENT && !create) return {};
        throw CaptureQueueError("cannot open the folder " + ss(parentPath) + ": " + systemReason(errno));
    }
    return openFolderAt(parent.get(), ss(info.fileName()), create, "the queue's folder");
}

// The account's folder, opened (made when `create`) inside the opened queue folder.
struct AccountFolder {
    Descriptor root;
    Descriptor folder;
};

std::optional<AccountFolder> openAccount(const QString& root, const std::optional<std::string>& account, bool create) {
    if (!account) {
        if (create) throw CaptureQueueError("no account is signed in");
        return std::nullopt;
    }
    AccountFolder opened;
    opened.root = openRoot(root, create);
    if (!opened.root) return std::nullopt;
    const std::string name = ss(CaptureQueueFolder::accountFolderName(*account));
    opened.folder = openFolderAt(opened.root.get(), name, create, "the account folder " + name);
    if (!opened.folder) return std::nullopt;
    return opened;
}

void setAsideItem(int folder, const std::string& itemName, const std::string& why) {
    logLine("set aside the queued capture " + itemName + ": " + why);
    setAsideName(folder, itemName);
    const std::string prefix = itemName.substr(0, 36) + "-";
    for (const std::string& name : namesIn(folder)) {
        if (name.starts_with(prefix) && name.ends_with(".png")) setAsideName(folder, name);
    }
}

}  // namespace

std::int64_t CaptureQueueLimits::pictureBytes(const QueuedCapture::PictureSize& size) {
    const std::int64_t raw = static_cast<std::int64_t>(size.height) * (1 + 8 * static_cast<std::int64_t>(size.width));
    return raw + raw / 64 + (1 << 20);
}

std::string QueuedCapture::stage() const {
    if (failure) return "failed";
    if (sendStarted) return "sending";
    if (uploaded()) return "uploaded";
    return "saved";
}

CaptureQueueFolder::CaptureQueueFolder(QString root, std::function<std::string()> storageHost)
    : root_(std::move(root)), storageHost_(std::move(storageHost)) {}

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

bool CaptureQueueFolder::isStorageAddress(std::string_view address) const {
    const std::string host = storageHost_ ? storageHost_() : std::string();
    if (host.empty()) return false;
    const QUrl url(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty() || url.host().isEmpty()) {
        return false;
    }
    const QUrl expected(QStringLiteral("https://") + qs(host), QUrl::StrictMode);
    return expected.isValid() && url.host().compare(expected.host(), Qt::CaseInsensitive) == 0 &&
           url.port(443) == expected.port(443);
}

void CaptureQueueFolder::saveNew(const QueuedCapture& capture, const std::vector<QByteArray>& pngs) {
    auto opened = openAccount(root_, account_, true);
    for (std::size_t i = 0; i < pngs.size(); ++i) replaceFileAt(opened->folder.get(), ss(pictureFileName(capture.id, i)), pngs[i]);
    replaceFileAt(opened->folder.get(), ss(itemFileName(capture.id)), QJsonDocument(toJSON(capture)).toJson(QJsonDocument::Compact));
}

void CaptureQueueFolder::save(const QueuedCapture& capture) {
    auto opened = openAccount(root_, account_, true);
    replaceFileAt(opened->folder.get(), ss(itemFileName(capture.id)), QJsonDocument(toJSON(capture)).toJson(QJsonDocument::Compact));
}

std::vector<QByteArray> CaptureQueueFolder::pictures(const QueuedCapture& capture) const {
    auto opened = openAccount(root_, account_, false);
    if (!opened) throw CaptureQueueError("no folder of the account");
    std::vector<QByteArray> pngs;
    for (std::size_t i = 0; i < capture.pictures.size(); ++i) {
        const std::string name = ss(pictureFileName(capture.id, i));
        std::string why;
        std::optional<QByteArray> png =
            readRegularAt(opened->folder.get(), name, CaptureQueueLimits::pictureBytes(capture.pictures[i]), why);
        if (png) {
            why = pictureProblem(png->left(kPNGHeadBytes), png->right(kPNGEnd.size()), capture.pictures[i]);
            if (!why.empty()) png.reset();
        }
        if (!png) throw CaptureQueueError("cannot read " + name + ": " + why);
        pngs.push_back(std::move(*png));
    }
    return pngs;
}

void CaptureQueueFolder::remove(const QUuid& id) {
    auto opened = openAccount(root_, account_, false);
    if (!opened) return;
    const int folder = opened->folder.get();
    const std::string item = ss(itemFileName(id));
    if (::unlinkat(folder, item.c_str(), 0) != 0 && errno != ENOENT) {
        throw CaptureQueueError("cannot remove " + item + ": " + systemReason(errno));
    }
    const std::string prefix = item.substr(0, 36) + "-";
    for (const std::string& name : namesIn(folder)) {
        if (name.starts_with(prefix) && name.ends_with(".png")) ::unlinkat(folder, name.c_str(), 0);
    }
}

std::vector<QueuedCapture> CaptureQueueFolder::load() {
    std::vector<QueuedCapture> captures;
    auto opened = openAccount(root_, account_, false);
    if (!opened) return captures;
    const int folder = opened->folder.get();
    const std::vector<std::string> names = namesIn(folder);
    std::set<std::string> items;
    for (const std::string& name : names) {
        QUuid namedID;
        if (!isItemName(name, &namedID)) continue;
        std::string why;
        std::optional<QueuedCapture> capture;
        if (const auto data = readRegularAt(folder, name, CaptureQueueLimits::kItemBytes, why)) {
            QJsonParseError error{};
            const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
            if (error.error != QJsonParseError::NoError || !document.isObject()) {
                why = "not JSON: " + ss(error.errorString());
            } else {
                capture = fromJSON(document.object(), *this, why);
            }
        }
        if (capture && capture->id != namedID) {
            capture.reset();
            why = "its id is not its name";
        }
        // Each picture is checked where it is cheap: its size on the opened file, its start and
        // its end. The resume reads it whole, checked again.
        for (std::size_t i = 0; capture && i < capture->pictures.size(); ++i) {
            const std::string pictureName = ss(pictureFileName(capture->id, i));
            std::string problem;
            auto picture = openRegularAt(folder, pictureName, CaptureQueueLimits::pictureBytes(capture->pictures[i]), problem);
            if (picture) {
                problem = pictureProblem(readAt(picture->fd.get(), 0, kPNGHeadBytes),
                                         readAt(picture->fd.get(), picture->size - kPNGEnd.size(), kPNGEnd.size()),
                                         capture->pictures[i]);
            }
            if (!problem.empty()) {
                capture.reset();
                why = "picture " + std::to_string(i) + ": " + problem;
            }
        }
        if (!capture) {
            // The reason may quote the file; the line stays short.
            setAsideItem(folder, name, runtime::cutText(why, 512));
            continue;
        }
        items.insert(name.substr(0, 36));
        captures.push_back(std::move(*capture));
    }
    // Pictures whose item was never written (a crash in between) or already removed.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const std::string& name : names) {
        const auto owner = pictureOwner(name);
        if (!owner || items.contains(*owner)) continue;
        struct stat status {};
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(status.st_mode)) continue;
        if (::faccessat(folder, (*owner + ".json").c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) continue;
        const qint64 modified = static_cast<qint64>(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1'000'000;
        if (now - modified > kOrphanAgeMs) ::unlinkat(folder, name.c_str(), 0);
    }
    std::sort(captures.begin(), captures.end(), [](const auto& a, const auto& b) { return a.createdAtMs < b.createdAtMs; });
    return captures;
}

CaptureQueueFolder::Usage CaptureQueueFolder::usage() const {
    Usage usage;
    const auto opened = openAccount(root_, account_, false);
    if (!opened) return usage;
    const int folder = opened->folder.get();
    for (const std::string& name : namesIn(folder)) {
        const bool item = isItemName(name);
        if (!item && !pictureOwner(name)) continue;
        struct stat status {};
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) continue;
        usage.bytes += status.st_size;
        if (item) ++usage.captures;
    }
    return usage;
}

}  // namespace nuvlo::capture
