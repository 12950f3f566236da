#pragma once

#include <chrono>
#include <compare>

namespace nuvlo::runtime {

// A point in time, held as seconds since 1970-01-01 00:00 UTC (the wire form of dates).
class Date {
public:
    constexpr Date() = default;
    static constexpr Date fromSecondsSince1970(double seconds) { return Date(seconds); }
    static Date now() {
        using namespace std::chrono;
        return Date(duration<double>(system_clock::now().time_since_epoch()).count());
    }

    constexpr double secondsSince1970() const { return seconds_; }
    constexpr Date addingSeconds(double seconds) const { return Date(seconds_ + seconds); }
    // Seconds from `other` to this date (positive when this date is later).
    constexpr double secondsSince(Date other) const { return seconds_ - other.seconds_; }

    constexpr auto operator<=>(const Date&) const = default;

private:
    constexpr explicit Date(double seconds) : seconds_(seconds) {}
    double seconds_ = 0;
};

}  // namespace nuvlo::runtime
