#include "OrvaneUI/Images/DecodeGate.h"

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <utility>

namespace orvane::ui {

DecodeGate::DecodeGate(int maxRunning, std::int64_t maxBytes) : maxRunning_(std::max(1, maxRunning)), maxBytes_(maxBytes) {}

DecodeGate::~DecodeGate() {
    // Waiters still suspended are let go; their permits then point nowhere.
    self_.reset();
    for (auto& waiter : waiting_) waiter->wake.finish();
}

DecodeGate::Permit::Permit(Permit&& other) noexcept
    : gate_(std::exchange(other.gate_, {})), bytes_(std::exchange(other.bytes_, 0)) {}

DecodeGate::Permit& DecodeGate::Permit::operator=(Permit&& other) noexcept {
    if (this != &other) {
        release();
        gate_ = std::exchange(other.gate_, {});
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

DecodeGate::Permit::~Permit() { release(); }

void DecodeGate::Permit::release() {
    if (const auto gate = gate_.lock()) (*gate)->giveBack(bytes_);
    gate_.reset();
}

bool DecodeGate::fits(std::int64_t bytes) const {
    return running_ == 0 || (running_ < maxRunning_ && runningBytes_ + bytes <= maxBytes_);
}

void DecodeGate::take(std::int64_t bytes) {
    ++running_;
    runningBytes_ += bytes;
    peakRunning_ = std::max(peakRunning_, running_);
    peakBytes_ = std::max(peakBytes_, runningBytes_);
}

void DecodeGate::giveBack(std::int64_t bytes) {
    --running_;
    runningBytes_ -= bytes;
    // In order: a large decode at the front is not overtaken for ever by small ones behind it.
    while (!waiting_.empty() && fits(waiting_.front()->bytes)) {
        const auto next = std::move(waiting_.front());
        waiting_.pop_front();
        take(next->bytes);
        next->admitted = true;
        next->wake.finish();
    }
}

QCoro::Task<DecodeGate::Permit> DecodeGate::admit(std::int64_t bytes) {
    bytes = std::max<std::int64_t>(0, bytes);
    if (waiting_.empty() && fits(bytes)) {
        take(bytes);
        co_return Permit(self_, bytes);
    }
    auto waiter = std::make_shared<Waiter>();
    waiter->bytes = bytes;
    waiter->wake.start();
    QFuture<void> woken = waiter->wake.future();
    waiting_.push_back(waiter);
    // A waiter whose load is abandoned (its coroutine destroyed) leaves the queue, or gives back
    // the place taken for it.
    struct Leave {
        std::weak_ptr<DecodeGate*> gate;
        std::shared_ptr<Waiter> waiter;
        ~Leave() {
            const auto alive = gate.lock();
            if (!alive || waiter->handedOver) return;
            DecodeGate& self = **alive;
            if (waiter->admitted) {
                self.giveBack(waiter->bytes);
            } else {
                std::erase(self.waiting_, waiter);
            }
        }
    } leave{self_, waiter};
    co_await woken;
    if (leave.gate.expired() || !waiter->admitted) co_return Permit();
    waiter->handedOver = true;
    co_return Permit(leave.gate, bytes);
}

}  // namespace orvane::ui
