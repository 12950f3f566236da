#pragma once

// The capture queue on disk: under <state folder>/queue, one folder per account (mode 0700),
// each capture one JSON item "<ID>.json" and its pictures "<ID>-<n>.png" (mode 0600, each
// written to a new file and renamed over the old one, so a crash leaves the old or the new file,
// never half of one). Nothing of one account is read or written while another is chosen.
//
// An item that cannot be read back (not JSON, a field missing, a picture missing or cut short)
// is set aside: its files are renamed with ".set-aside" and one line is logged; the start goes on.

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Nuvlo_Capture/Posting/QueuedCapture.h"

namespace nuvlo::capture {

// A file of the queue could not be written or removed; what() names it and the system's reason.
class CaptureQueueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CaptureQueueFolder {
public:
    struct Usage {
        int captures = 0;
        std::int64_t bytes = 0;
    };

    // `root` is the queue's folder; it and the account folders are made on the first write.
    explicit CaptureQueueFolder(QString root);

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

    // The account's items, oldest first; unreadable ones are set aside.
    std::vector<QueuedCapture> load();
    // Writes the item (after its pictures, so an item never names pictures that are not there).
    void save(const QueuedCapture& capture);
    // Writes the pictures of a new capture, then its item. Safe to call from a worker thread
    // with a folder given by accountFolder().
    static void saveNew(const QString& folder, const QueuedCapture& capture, const std::vector<QByteArray>& pngs);
    // The PNG file of a picture; CaptureQueueError when it cannot be read.
    QByteArray picture(const QUuid& id, std::size_t index) const;
    // Removes the item first (a crash in between leaves pictures without an item, removed at the
    // next load), then its pictures.
    void remove(const QUuid& id);
    // The account's items and the bytes of their files.
    Usage usage() const;

    static QString itemFileName(const QUuid& id);
    static QString pictureFileName(const QUuid& id, std::size_t index);

private:
    std::optional<QueuedCapture> read(const QString& itemPath) const;
    void setAside(const QString& itemPath, const QUuid& id, const std::string& why) const;

    QString root_;
    std::optional<std::string> account_;
};

}  // namespace nuvlo::capture
