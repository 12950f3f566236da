#pragma once

// Admits image decodes a few at a time and within a budget of decoded bytes, so that many
// large images arriving together are decoded one after another instead of all at once (each
// decode holds its whole decoded image, and Qt's own working memory, until it ends). Used on
// one thread; waiters are admitted in the order they came.

#include <QFuture>
#include <QPromise>

#include <cstdint>
#include <deque>
#include <memory>

#include <qcoro/qcorotask.h>

namespace orvane::ui {

class DecodeGate {
public:
    DecodeGate(int maxRunning, std::int64_t maxBytes);
    ~DecodeGate();
    DecodeGate(const DecodeGate&) = delete;
    DecodeGate& operator=(const DecodeGate&) = delete;

    // Held while one decode runs; gives its place back when it goes.
    class Permit {
    public:
        Permit() = default;
        Permit(Permit&& other) noexcept;
        Permit& operator=(Permit&& other) noexcept;
        ~Permit();

    private:
        friend class DecodeGate;
        Permit(std::weak_ptr<DecodeGate*> gate, std::int64_t bytes) : gate_(std::move(gate)), bytes_(bytes) {}
        void release();
        std::weak_ptr<DecodeGate*> gate_;
        std::int64_t bytes_ = 0;
    };

    // Waits until a decode of `bytes` decoded bytes may start. One decode always may when none
    // runs, however large (the pixel cap bounds it).
    QCoro::Task<Permit> admit(std::int64_t bytes);

    int running() const noexcept { return running_; }
    std::int64_t runningBytes() const noexcept { return runningBytes_; }
    // The most that ever ran at once, for tests and diagnostics.
    int peakRunning() const noexcept { return peakRunning_; }
    std::int64_t peakBytes() const noexcept { return peakBytes_; }

private:
    struct Waiter {
        std::int64_t bytes = 0;
        bool admitted = false;     // its place is taken for it
        bool handedOver = false;   // its permit holds the place
        QPromise<void> wake;
    };
    bool fits(std::int64_t bytes) const;
    void take(std::int64_t bytes);
    void giveBack(std::int64_t bytes);

    int maxRunning_;
    std::int64_t maxBytes_;
    int running_ = 0;
    std::int64_t runningBytes_ = 0;
    int peakRunning_ = 0;
    std::int64_t peakBytes_ = 0;
    std::deque<std::shared_ptr<Waiter>> waiting_;
    std::shared_ptr<DecodeGate*> self_ = std::make_shared<DecodeGate*>(this);
};

}  // namespace orvane::ui
