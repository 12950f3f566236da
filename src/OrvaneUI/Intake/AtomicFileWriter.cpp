#include "OrvaneUI/Intake/AtomicFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace orvane::ui {

namespace {

using Kind = FileSaveError::Kind;

std::string nameOf(const QString& path) { return QFileInfo(path).fileName().toStdString(); }

bool isOutOfRoom(int error) { return error == ENOSPC || error == EDQUOT; }

[[noreturn]] void throwFor(int error, const QString& target, const char* step) {
    if (isOutOfRoom(error)) {
        throw FileSaveError(Kind::diskFull, "The disk is full: " + nameOf(target) + " could not be saved.");
    }
    throw FileSaveError(Kind::cannotWrite, "The file could not be saved: " + nameOf(target) + " (" + step + ": " +
                                               std::strerror(error) + ").");
}

// Where the content lands: through a symbolic link to the file it names, as editors do.
QString resolvedTarget(const QString& target) {
    const QFileInfo info(target);
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        if (!resolved.isEmpty()) return resolved;
    }
    return info.absoluteFilePath();
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(const QString& target, qint64 expectedSize) : target_(resolvedTarget(target)) {
    const QFileInfo info(target_);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    // Hidden and unlikely to meet anything: created exclusively, never through a link.
    for (int attempt = 0; attempt < 16 && descriptor_ < 0; ++attempt) {
        const QByteArray candidate = folder + "/." + QFile::encodeName(info.fileName()) + "." +
                                     QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".part";
        // 0666 and the process's umask: the mode a new file of the user's would get.
        descriptor_ = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor_ >= 0) {
            temporaryPath_ = candidate;
        } else if (errno != EEXIST) {
            throwFor(errno, target_, "creating it");
        }
    }
    if (descriptor_ < 0) throwFor(EEXIST, target_, "creating it");
    // A replaced file keeps who may read it.
    struct stat existing {};
    if (::stat(QFile::encodeName(target_).constData(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        if (::fchmod(descriptor_, existing.st_mode & 07777) != 0) {
            const int error = errno;
            discard();
            throwFor(error, target_, "setting its permissions");
        }
    }
    if (expectedSize > 0) {
        struct statvfs disk {};
        if (::fstatvfs(descriptor_, &disk) == 0) {
            const auto room = static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize;
            if (room < static_cast<unsigned long long>(expectedSize)) {
                discard();
                throwFor(ENOSPC, target_, "checking the free space");
            }
        }
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    if (!committed_) discard();
}

void AtomicFileWriter::discard() noexcept {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    if (!temporaryPath_.isEmpty()) ::unlink(temporaryPath_.constData());
    temporaryPath_.clear();
}

void AtomicFileWriter::write(const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t written = ::write(descriptor_, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            discard();
            throwFor(error, target_, "writing it");
        }
        if (written == 0) {
            discard();
            throwFor(ENOSPC, target_, "writing it");
        }
        data += written;
        size -= written;
    }
}

void AtomicFileWriter::commit() {
    // A delayed allocation can still fail here: the disk fills before the data reaches it.
    if (::fsync(descriptor_) != 0) {
        const int error = errno;
        discard();
        throwFor(error, target_, "flushing it");
    }
    const int closed = ::close(descriptor_);
    descriptor_ = -1;
    if (closed != 0) {
        const int error = errno;
        discard();
        throwFor(error, target_, "closing it");
    }
    if (::rename(temporaryPath_.constData(), QFile::encodeName(target_).constData()) != 0) {
        const int error = errno;
        discard();
        throwFor(error, target_, "putting it in place");
    }
    committed_ = true;
    temporaryPath_.clear();
    // The new name itself reaches the disk with its folder.
    const int folder = ::open(QFile::encodeName(QFileInfo(target_).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        const int synced = ::fsync(folder);
        const int error = errno;
        ::close(folder);
        // Some file systems cannot flush a folder (EINVAL); the file is in place either way.
        if (synced != 0 && error != EINVAL) throwFor(error, target_, "flushing its folder");
    }
}

void saveBytesAtomically(const QString& target, const QByteArray& bytes) {
    AtomicFileWriter writer(target, bytes.size());
    writer.write(bytes.constData(), bytes.size());
    writer.commit();
}

void copyFileAtomically(const QString& source, const QString& target, const std::atomic<bool>* cancel,
                        const std::function<void(qint64, qint64)>& progress) {
    // Opened without waiting on a pipe, and only a regular file is copied.
    const int input = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (input < 0) {
        throw FileSaveError(Kind::unreadableSource, "The file could not be saved: " + nameOf(source) + " cannot be read.");
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{input};
    struct stat sourceStatus {};
    if (::fstat(input, &sourceStatus) != 0 || !S_ISREG(sourceStatus.st_mode)) {
        throw FileSaveError(Kind::notARegularFile, "The file could not be saved: it is no regular file.");
    }
    struct stat targetStatus {};
    if (::stat(QFile::encodeName(target).constData(), &targetStatus) == 0 && targetStatus.st_dev == sourceStatus.st_dev &&
        targetStatus.st_ino == sourceStatus.st_ino) {
        throw FileSaveError(Kind::sameFile, "The file cannot be saved over itself; choose another name or folder.");
    }
    const qint64 total = sourceStatus.st_size;
    AtomicFileWriter writer(target, total);
    constexpr std::size_t kChunk = 1 << 20;
    std::vector<char> buffer(kChunk);
    qint64 copied = 0;
    while (true) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            throw FileSaveError(Kind::cancelled, "Saving " + nameOf(target) + " was cancelled.");
        }
        const ssize_t got = ::read(input, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            throw FileSaveError(Kind::unreadableSource, "The file could not be saved: " + nameOf(source) +
                                                            " could not be read (" + std::strerror(errno) + ").");
        }
        if (got == 0) break;
        writer.write(buffer.data(), got);
        copied += got;
        if (progress) progress(copied, std::max(total, copied));
    }
    writer.commit();
}

}  // namespace orvane::ui
