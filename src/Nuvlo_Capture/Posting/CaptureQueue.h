#pragma once

// The keeping of the capture queue on disk (CaptureQueueFolder), with every file operation run
// on a worker thread of its own, one at a time in the order asked: a write asked after another
// lands after it, a read sees every write asked before it. The main thread only asks and awaits,
// so whatever the folder holds (a pipe, a sparse file of gigabytes, thousands of items) it never
// waits on the disk.
//
// Calls are made from one thread (the main thread), and their futures are awaited (co_await),
// never waited on: QFuture's own wait runs a task still queued on the waiting thread, ahead of
// those asked before it. Reads resolve with what they found, or with the failure's text; writes
// asked without waiting log their own failure.

#include <QFuture>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Nuvlo_Capture/Posting/CaptureQueueFolder.h"

namespace nuvlo::capture {

class CaptureQueue {
public:
    // What a read found, or why it failed.
    template <class Value>
    struct Outcome {
        Value value{};
        std::string failure;  // empty on success
        bool ok() const { return failure.empty(); }
    };

    // See CaptureQueueFolder for the folder and the storage host.
    explicit CaptureQueue(QString root, std::function<std::string()> storageHost = {});
    // Waits for the operations asked so far: nothing is left half written.
    ~CaptureQueue();
    CaptureQueue(const CaptureQueue&) = delete;
    CaptureQueue& operator=(const CaptureQueue&) = delete;

    const QString& root() const noexcept { return root_; }
    QString accountFolder(const std::string& account) const;

    QFuture<Outcome<std::vector<QueuedCapture>>> load(std::string account);
    QFuture<Outcome<CaptureQueueFolder::Usage>> usage(std::string account);
    QFuture<Outcome<std::vector<QByteArray>>> pictures(std::string account, QueuedCapture capture);
    // Resolves with the failure's text, empty when the capture was written.
    QFuture<std::string> saveNew(std::string account, QueuedCapture capture, std::vector<QByteArray> pngs);
    void save(std::string account, QueuedCapture capture);
    void remove(std::string account, QUuid id);

    // Blocks until every operation asked so far is done (tests, and the end of the program).
    void waitForIdle();

private:
    template <class Result>
    QFuture<Result> run(std::function<Result(CaptureQueueFolder&)> work);

    QString root_;
    // Used by one operation at a time (a future waited on runs its task on the waiting thread).
    std::unique_ptr<CaptureQueueFolder> folder_;
    std::shared_ptr<std::mutex> working_ = std::make_shared<std::mutex>();
    QThreadPool worker_;
};

}  // namespace nuvlo::capture
