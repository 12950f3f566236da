#pragma once

// Image files that another program hands to us ("Open With", or `nuvlo-capture --upload FILE...`
// forwarded to the running instance) are sent as one capture, as if captured on screen.
//
// Every file is opened first, as a regular file only (a pipe, device or folder is refused without
// being read), and its size is taken from the opened file; one file over the limit, or one that
// cannot be opened, refuses the whole hand-over. The same opened files are then read and decoded
// off the main thread, one at a time, under an allocation limit that caps the decoded pixels;
// files that are not images are left out. One hand-over takes at most kMostHandedFiles files and
// kMostHandedPixels decoded pixels in all (a small file can decode to hundreds of megabytes): the
// files beyond either cap are refused, with the size alert, and the ones before them are sent. A
// hand-over that leaves no image sends nothing.

#include <QCoroTask>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nuvlo::capture {

// One byte less than 10 MiB.
inline constexpr std::int64_t kLargestHandedFile = 0x9FFFFF;
// What one decoded image may take in memory (QImageReader's limit, in MiB).
inline constexpr int kHandedImageAllocationLimitMB = 256;
// The most files, and decoded pixels in all (four screens of 5120 x 2160 and change), one
// hand-over takes.
inline constexpr std::size_t kMostHandedFiles = 20;
inline constexpr std::int64_t kMostHandedPixels = 48'000'000;

struct HandedImages {
    bool refused = false;  // a file too large, or not a readable regular file: nothing is sent
    bool cut = false;      // files beyond the count or pixel cap were left out
    std::string reason;
    std::vector<QImage> images;  // in the order of the files
};

// Why the files a start names for a hand-over cannot be sent, checked by that start itself, so a
// mistake shows on its terminal and no window of the running program opens for it: a file that
// cannot be opened as a regular file, or whose content is no image the program can decode. Files
// over `limit` pass: the running program answers those with its size alert. Empty when every file
// may go. Reads only the start of each file.
std::string handOverProblem(const std::vector<std::string>& paths, std::int64_t limit = kLargestHandedFile);

// Opens, checks, reads and decodes; blocking, so run it on a worker.
HandedImages readHandedImages(const std::vector<std::string>& paths, std::int64_t limit = kLargestHandedFile);

class ImageHandOver {
public:
    struct Target {
        std::function<void()> openAISession;
        // A capture destination (workspace and group) is chosen.
        std::function<bool()> hasDestination;
        // Sends the images as a capture with an empty text.
        std::function<void(std::vector<QImage>)> post;
        // No destination yet: the AI session window keeps them until the user picks one.
        std::function<void(std::vector<QImage>)> scheduleAICapture;
        // The "SizeExceedLimitAlert" of the AI session window.
        std::function<void()> sizeExceedLimitAlert;
        // Tells the user why nothing was sent (a refused file, or no file that is an image): the
        // hand-over came from another program, so no window of ours may be looked at.
        std::function<void(const std::string& why)> tellUser;
    };

    explicit ImageHandOver(Target target) : target_(std::move(target)) {}

    // Opens the AI session window, reads the files on a worker, then sends (main thread).
    QCoro::Task<void> handOver(std::vector<std::string> paths);
    void sendImages(std::vector<QImage> images);

private:
    Target target_;
};

}  // namespace nuvlo::capture
