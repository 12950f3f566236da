#pragma once

// One capture as the queue keeps it on disk until its post link has come back: what it takes to
// carry it on after a quit, a crash or a reboot, and how far it had gone.

#include <QUuid>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuvlo::capture {

struct QueuedCapture {
    // Where the capture goes: what the upload and the message to the agent need.
    struct Destination {
        std::string workspaceID;
        std::string memberID;
        std::string groupID;
        bool isWorkspacePublic = false;
        bool operator==(const Destination&) const = default;
    };
    struct PictureSize {
        int width = 0;
        int height = 0;
        bool operator==(const PictureSize&) const = default;
    };

    QUuid id;
    // Milliseconds since 1970 when the capture was taken; also the time part of its pictures'
    // object keys, so an upload made again stores the same objects.
    std::int64_t createdAtMs = 0;
    std::string text;
    Destination destination;
    // One entry per PNG file, in image order.
    std::vector<PictureSize> pictures;
    // Present once every picture's text has been read (the empty string where none was).
    std::optional<std::vector<std::string>> recognizedTexts;
    // The public address of each picture stored so far, in image order.
    std::vector<std::string> uploadedURLs;
    // Set just before the message goes to the agent: from then on it may have arrived, and it is
    // looked for in the conversation before it is sent again.
    bool sendStarted = false;
    // Why the last attempt ended; `waitsForUser` when trying again by itself cannot help (the
    // agent answered without a link, the pictures cannot be read), so only Retry or Remove move it.
    std::optional<std::string> failure;
    bool waitsForUser = false;

    bool uploaded() const { return !pictures.empty() && uploadedURLs.size() == pictures.size(); }
    // The stage written to the item for whoever reads the folder: saved, uploaded, sending, failed.
    std::string stage() const;

    bool operator==(const QueuedCapture&) const = default;
};

}  // namespace nuvlo::capture
