#include "Nuvlo_Capture/Posting/CaptureQueue.h"

#include <QtConcurrent/QtConcurrentRun>

#include <exception>

#include "NuvloRuntime/Logging.h"

namespace nuvlo::capture {

namespace {

// The failure's text of an operation, for the outcome or the log.
std::string failureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "an unknown failure";
    }
}

}  // namespace

CaptureQueue::CaptureQueue(QString root, std::function<std::string()> storageHost)
    : root_(root), folder_(std::make_unique<CaptureQueueFolder>(std::move(root), std::move(storageHost))) {
    // One thread: the operations run in the order asked.
    worker_.setMaxThreadCount(1);
    worker_.setExpiryTimeout(30'000);
    worker_.setObjectName(QStringLiteral("CaptureQueue"));
}

CaptureQueue::~CaptureQueue() { worker_.waitForDone(); }

QString CaptureQueue::accountFolder(const std::string& account) const {
    return account.empty() ? QString() : root_ + "/" + CaptureQueueFolder::accountFolderName(account);
}

template <class Result>
QFuture<Result> CaptureQueue::run(std::function<Result(CaptureQueueFolder&)> work) {
    return QtConcurrent::run(&worker_, [folder = folder_.get(), working = working_, work = std::move(work)] {
        const std::lock_guard lock(*working);
        return work(*folder);
    });
}

QFuture<CaptureQueue::Outcome<std::vector<QueuedCapture>>> CaptureQueue::load(std::string account) {
    using Result = Outcome<std::vector<QueuedCapture>>;
    return run<Result>([account = std::move(account)](CaptureQueueFolder& folder) {
        Result result;
        try {
            folder.setAccount(account);
            result.value = folder.load();
        } catch (...) {
            result.failure = failureText(std::current_exception());
        }
        return result;
    });
}

QFuture<CaptureQueue::Outcome<CaptureQueueFolder::Usage>> CaptureQueue::usage(std::string account) {
    using Result = Outcome<CaptureQueueFolder::Usage>;
    return run<Result>([account = std::move(account)](CaptureQueueFolder& folder) {
        Result result;
        try {
            folder.setAccount(account);
            result.value = folder.usage();
        } catch (...) {
            result.failure = failureText(std::current_exception());
        }
        return result;
    });
}

QFuture<CaptureQueue::Outcome<std::vector<QByteArray>>> CaptureQueue::pictures(std::string account, QueuedCapture capture) {
    using Result = Outcome<std::vector<QByteArray>>;
    return run<Result>([account = std::move(account), capture = std::move(capture)](CaptureQueueFolder& folder) {
        Result result;
        try {
            folder.setAccount(account);
            result.value = folder.pictures(capture);
        } catch (...) {
            result.failure = failureText(std::current_exception());
        }
        return result;
    });
}

QFuture<std::string> CaptureQueue::saveNew(std::string account, QueuedCapture capture, std::vector<QByteArray> pngs) {
    return run<std::string>(
        [account = std::move(account), capture = std::move(capture), pngs = std::move(pngs)](CaptureQueueFolder& folder) {
            try {
                folder.setAccount(account);
                folder.saveNew(capture, pngs);
                return std::string();
            } catch (...) {
                return failureText(std::current_exception());
            }
        });
}

void CaptureQueue::save(std::string account, QueuedCapture capture) {
    run<bool>([account = std::move(account), capture = std::move(capture)](CaptureQueueFolder& folder) {
        try {
            folder.setAccount(account);
            folder.save(capture);
            return true;
        } catch (...) {
            runtime::logger("CaptureQueue")->error("the capture {} could not be kept: {}",
                                                   capture.id.toString(QUuid::WithoutBraces).toUpper().toStdString(),
                                                   failureText(std::current_exception()));
            return false;
        }
    });
}

void CaptureQueue::remove(std::string account, QUuid id) {
    run<bool>([account = std::move(account), id](CaptureQueueFolder& folder) {
        try {
            folder.setAccount(account);
            folder.remove(id);
            return true;
        } catch (...) {
            runtime::logger("CaptureQueue")->error("the posted capture {} could not be removed: {}",
                                                   id.toString(QUuid::WithoutBraces).toUpper().toStdString(),
                                                   failureText(std::current_exception()));
            return false;
        }
    });
}

void CaptureQueue::waitForIdle() { worker_.waitForDone(); }

}  // namespace nuvlo::capture
