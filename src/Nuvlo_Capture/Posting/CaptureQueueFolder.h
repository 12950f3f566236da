#pragma once

// The capture queue on disk: under <state folder>/queue, one folder per account (mode 0700),
// each capture one JSON item "<ID>.json" and its pictures "<ID>-<n>.png" (mode 0600, each
// written to a new file and renamed over the old one, so a crash leaves the old or the new file,
// never half of one). Nothing of one account is read or written while another is chosen.
//
// The folder is the user's, but anything may have been put there: nothing found is trusted.
// Folders and files are opened without following links, relative to the opened folder, and
// checked on the opened file: only regular files are read, never more than their caps, and every
// field of an item is checked (sizes within the capture limits, addresses only https on the
// object storage's host, texts within their caps). An item that fails any of that is set aside
// on its own (its files renamed with ".set-aside", one line logged) and the others load. A link
// or file standing where an account's folder belongs is set aside the same way, and nothing is
// written through it. What is kept gets owner-only modes, however it was found.
//
// Blocking file work: CaptureQueue runs it on its worker thread.

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Nuvlo_Capture/Posting/QueuedCapture.h"

namespace nuvlo::capture {

// A file of the queue could not be written, read or removed; what() names it and the reason.
class CaptureQueueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What an item on disk may hold. A capture of this program stays far inside every one of them.
struct CaptureQueueLimits {
    static constexpr std::int64_t kItemBytes = 8 << 20;
    static constexpr std::size_t kTextBytes = 256 << 10;            // the user's text
    static constexpr std::size_t kRecognizedTextBytes = 1 << 20;    // each picture's text
    static constexpr std::size_t kFieldBytes = 512;                 // IDs of the destination
    static constexpr std::size_t kAddressBytes = 4096;              // each uploaded address
    static constexpr std::size_t kFailureBytes = 2048;              // the last failure, cut beyond
    static constexpr std::size_t kPictures = 64;
    static constexpr int kPictureSide = 32767;
    static constexpr std::int64_t kPicturePixels = 120'000'000;

    // The most bytes a PNG of this size may have: every pixel at 64 bits unfiltered, the
    // compressor's and chunks' overhead, and room for ancillary chunks.
    static std::int64_t pictureBytes(const QueuedCapture::PictureSize& size);
};

class CaptureQueueFolder {
public:
    struct Usage {
        int captures = 0;
        std::int64_t bytes = 0;
    };

    // `root` is the queue's folder; it and the account folders are made on the first write.
    // `storageHost` is the host (and port, if any) that serves uploaded pictures: the only one
    // an item's uploaded addresses may name.
    explicit CaptureQueueFolder(QString root, std::function<std::string()> storageHost = {});

    // "$XDG_STATE_HOME/<program>/queue" ($HOME/.local/state when the variable is unset or not
    // an absolute path, as the XDG base directory rules say).
    static QString defaultRoot(const QString& programName);
    // The account's folder name: "a-" and the ID in unpadded base64url, so no account ID can
    // name a parent, a hidden or another account's folder.
    static QString accountFolderName(std::string_view accountID);

    const QString& root() const noexcept { return root_; }
    // The account whose items are read and written; none: every call reads nothing and writes
    // throw.
    void setAccount(std::optional<std::string> accountID);
    const std::optional<std::string>& account() const noexcept { return account_; }
    QString accountFolder() const;

    // The account's items, oldest first; unreadable or untrustworthy ones are set aside.
    std::vector<QueuedCapture> load();
    // Writes the item (after its pictures, so an item never names pictures that are not there).
    void save(const QueuedCapture& capture);
    // Writes the pictures of a new capture, then its item.
    void saveNew(const QueuedCapture& capture, const std::vector<QByteArray>& pngs);
    // The PNG files of the capture's pictures, each checked against the size the item gives it;
    // CaptureQueueError when one cannot be read or is not that picture.
    std::vector<QByteArray> pictures(const QueuedCapture& capture) const;
    // Removes the item first (a crash in between leaves pictures without an item, removed at the
    // next load), then its pictures.
    void remove(const QUuid& id);
    // The account's items and the bytes of their files.
    Usage usage() const;

    // Whether `address` may stand as an uploaded picture's: https on the storage host.
    bool isStorageAddress(std::string_view address) const;

    static QString itemFileName(const QUuid& id);
    static QString pictureFileName(const QUuid& id, std::size_t index);

private:
    QString root_;
    std::function<std::string()> storageHost_;
    std::optional<std::string> account_;
};

}  // namespace nuvlo::capture
