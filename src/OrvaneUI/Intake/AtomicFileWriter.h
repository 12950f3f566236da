#pragma once

// Writes that replace a file the user chose. The new content goes into a temporary file beside
// the target, every write's result is checked, the data is flushed to the disk, and only then
// does the temporary file take the target's name: whatever fails on the way (a full disk, a
// device error, a cancel) leaves the target as it was and removes the temporary file. The
// replacement keeps an existing target's permissions; a new file gets the process's defaults.
// A target that is a symbolic link is written through it, where the link points.
//
// These block on the disk: call them on a worker thread.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>

namespace orvane::ui {

class FileSaveError : public std::runtime_error {
public:
    enum class Kind {
        diskFull,         // no room left on the target's disk (or the user's quota)
        unreadableSource, // the file to copy cannot be opened or read
        notARegularFile,  // the file to copy is a device, a pipe or a folder
        sameFile,         // the target is the file being copied
        cannotWrite,      // any other failure to create, write, flush or rename
        cancelled,
    };

    FileSaveError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

class AtomicFileWriter {
public:
    // Creates the temporary file beside `target`. When `expectedSize` is known, a disk without
    // that much room is refused here, before anything is written. Throws FileSaveError.
    explicit AtomicFileWriter(const QString& target, qint64 expectedSize = -1);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // All of `size` bytes, or throws FileSaveError.
    void write(const char* data, qint64 size);
    // Flushes the data to the disk and puts the file in the target's place. Throws FileSaveError.
    void commit();

    QString targetPath() const { return target_; }

private:
    void discard() noexcept;

    QString target_;
    QByteArray temporaryPath_;
    int descriptor_ = -1;
    bool committed_ = false;
};

// `bytes` as the new content of `target`.
void saveBytesAtomically(const QString& target, const QByteArray& bytes);

// The regular file at `source` copied over `target`. `cancel` is read between chunks;
// `progress` (which may be empty) hears the bytes copied so far and the total.
void copyFileAtomically(const QString& source, const QString& target, const std::atomic<bool>* cancel = nullptr,
                        const std::function<void(qint64 copied, qint64 total)>& progress = {});

}  // namespace orvane::ui
