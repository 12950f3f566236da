#pragma once

// Decoding typed values straight from the parser's events, without building the value tree.
//
// Each coder that can take its value event by event names a sink (`using Events = ...;` in the
// coder): a table of what to do with a scalar, an object's keys and an array's elements. Sinks
// are driven from a stack of frames, one per value being decoded. A coder without a sink (one
// written by hand against ValueReader) gets its value built as a tree and decoded from that.
//
// This is the fast path only: it answers "decoded" or "not decoded", never why. Whenever it
// refuses, decodeJSON decodes the text again through the value tree, which gives the exact error
// and coding path. So a sink refuses whatever the tree decoder would refuse and may refuse more
// (too deep a document, a key it does not expect twice), never less.

#include <boost/json/value.hpp>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "NuvloCore/Coding/Coder.h"

namespace nuvlo::core::coding::events {

// One scalar as the parser reported it; numbers are already correctly rounded.
struct Scalar {
    enum class Kind : unsigned char { null, boolean, int64, uint64, number, string };
    Kind kind = Kind::null;
    bool flag = false;
    std::int64_t int64 = 0;
    std::uint64_t uint64 = 0;
    double number = 0;
    std::string_view text;
};

struct Sink;

struct Frame {
    const Sink* sink = nullptr;
    void* target = nullptr;
    std::uint64_t seen = 0;  // records: the declared fields read so far
    std::uint32_t next = 0;  // records: the field expected next (peers send them in order)
    bool open = false;       // inside its object or array
};

// The frames of the values being decoded, innermost last. Its size is fixed: the parser is told
// the nesting limit, and each level holds at most two frames.
class FrameStack {
public:
    static constexpr std::size_t kCapacity = 160;

    bool push(const Sink& sink, void* target) noexcept {
        if (size_ == kCapacity) return false;
        frames_[size_++] = Frame{&sink, target};
        return true;
    }
    void pop() noexcept { --size_; }
    bool empty() const noexcept { return size_ == 0; }
    Frame& top() noexcept { return frames_[size_ - 1]; }

private:
    std::array<Frame, kCapacity> frames_{};
    std::size_t size_ = 0;
};

// What a sink does with each event; false refuses the value. Unset entries refuse.
struct Sink {
    bool (*scalar)(Frame&, const Scalar&) = nullptr;
    bool (*beginObject)(Frame&) = nullptr;
    // Pushes the frame of the value under `key`.
    bool (*key)(Frame&, std::string_view, FrameStack&) = nullptr;
    bool (*endObject)(Frame&) = nullptr;
    bool (*beginArray)(Frame&) = nullptr;
    // Pushes the frame of the next element.
    bool (*element)(Frame&, FrameStack&) = nullptr;
    bool (*endArray)(Frame&) = nullptr;
    // Optionals: turns the frame into the frame of the contained value, for a value that is not
    // null.
    void (*unwrap)(Frame&) = nullptr;
    // Coders without a sink: the value is built as a tree and decoded from it.
    bool (*finish)(Frame&, const boost::json::value&) = nullptr;
};

// Runs the parser over `text`, decoding into `target` through `root`. False when the text is not
// decoded (invalid, too deep, or refused by a sink); `target` is then in an unspecified state.
bool decode(std::string_view text, const Sink& root, void* target);

// Any value, read past: the values of keys a record does not declare.
extern const Sink skipSink;

// The sink for a member of type T read through `Custom` (void: T's own coder).
template <class T, class Custom = void>
struct SinkOf;

template <class T, class Custom>
constexpr const Sink& sinkOf() {
    return SinkOf<T, Custom>::sink;
}

template <class T, class Custom>
struct CaptureSink {
    static bool finish(Frame& frame, const boost::json::value& value) {
        *static_cast<T*>(frame.target) = detail::decodeWith<Custom, T>(ValueReader(value));
        return true;
    }
    static constexpr Sink sink{.finish = &finish};
};

template <class T>
concept HasEvents = requires { typename Coder<T>::Events; };

template <class Events>
concept UsableEvents = Events::usable;

template <class T, class Custom>
struct SinkOf {
    // Whether the value is read from events or captured as a tree, known without reading the
    // sink: a coder's sink may be defined out of line, in its own source file.
    static constexpr bool fromEvents = [] {
        if constexpr (std::is_void_v<Custom> && HasEvents<T>) {
            return UsableEvents<typename Coder<T>::Events>;
        } else {
            return false;
        }
    }();
    static constexpr const Sink& choose() {
        if constexpr (std::is_void_v<Custom> && HasEvents<T>) {
            if constexpr (UsableEvents<typename Coder<T>::Events>) {
                return Coder<T>::Events::sink;
            } else {
                return CaptureSink<T, Custom>::sink;
            }
        } else {
            return CaptureSink<T, Custom>::sink;
        }
    }
    static constexpr const Sink& sink = choose();
};

// Integral reading as ValueReader::int64 does it: 1.0 counts, 1.5 does not.
inline bool wholeNumber(const Scalar& value, std::int64_t& out) noexcept {
    switch (value.kind) {
        case Scalar::Kind::int64: out = value.int64; return true;
        case Scalar::Kind::uint64:
            if (value.uint64 > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
            out = static_cast<std::int64_t>(value.uint64);
            return true;
        case Scalar::Kind::number:
            if (std::trunc(value.number) == value.number && value.number >= -9223372036854775808.0 &&
                value.number < 9223372036854775808.0) {
                out = static_cast<std::int64_t>(value.number);
                return true;
            }
            return false;
        default: return false;
    }
}

// Any number as ValueReader::number reads it: finite only.
inline bool anyNumber(const Scalar& value, double& out) noexcept {
    switch (value.kind) {
        case Scalar::Kind::int64: out = static_cast<double>(value.int64); return true;
        case Scalar::Kind::uint64: out = static_cast<double>(value.uint64); return true;
        case Scalar::Kind::number: out = value.number; return std::isfinite(value.number);
        default: return false;
    }
}

struct StringSink {
    static constexpr bool usable = true;
    static bool scalar(Frame& frame, const Scalar& value) {
        if (value.kind != Scalar::Kind::string) return false;
        static_cast<std::string*>(frame.target)->assign(value.text);
        return true;
    }
    static constexpr Sink sink{.scalar = &scalar};
};

struct BoolSink {
    static constexpr bool usable = true;
    static bool scalar(Frame& frame, const Scalar& value) {
        if (value.kind != Scalar::Kind::boolean) return false;
        *static_cast<bool*>(frame.target) = value.flag;
        return true;
    }
    static constexpr Sink sink{.scalar = &scalar};
};

template <class T>
struct IntegerSink {
    static constexpr bool usable = true;
    static bool scalar(Frame& frame, const Scalar& value) {
        std::int64_t wide = 0;
        if (!wholeNumber(value, wide)) return false;
        if constexpr (!std::is_same_v<T, std::int64_t>) {
            if (!std::in_range<T>(wide)) return false;
        }
        *static_cast<T*>(frame.target) = static_cast<T>(wide);
        return true;
    }
    static constexpr Sink sink{.scalar = &scalar};
};

template <class T>
struct FloatSink {
    static constexpr bool usable = true;
    static bool scalar(Frame& frame, const Scalar& value) {
        double number = 0;
        if (!anyNumber(value, number)) return false;
        *static_cast<T*>(frame.target) = static_cast<T>(number);
        return true;
    }
    static constexpr Sink sink{.scalar = &scalar};
};

struct DateSink {
    static constexpr bool usable = true;
    static bool scalar(Frame& frame, const Scalar& value) {
        double seconds = 0;
        if (!anyNumber(value, seconds)) return false;
        *static_cast<Date*>(frame.target) = Date::fromSecondsSince1970(seconds);
        return true;
    }
    static constexpr Sink sink{.scalar = &scalar};
};

template <class E>
struct EnumSink {
    static constexpr bool usable = true;
    static bool scalar(Frame& frame, const Scalar& value) {
        if (value.kind != Scalar::Kind::string) return false;
        for (const auto& [candidate, name] : EnumCases<E>::cases) {
            if (name == value.text) {
                *static_cast<E*>(frame.target) = candidate;
                return true;
            }
        }
        return false;
    }
    static constexpr Sink sink{.scalar = &scalar};
};

// Null is no value; anything else is the contained value's.
template <class T, class Custom>
struct OptionalSink {
    static constexpr bool usable = true;
    static bool scalar(Frame& frame, const Scalar& value) {
        if (value.kind != Scalar::Kind::null) return false;  // others arrive unwrapped
        static_cast<std::optional<T>*>(frame.target)->reset();
        return true;
    }
    static void unwrap(Frame& frame) {
        auto& holder = *static_cast<std::optional<T>*>(frame.target);
        holder.emplace();
        frame.sink = &sinkOf<T, Custom>();
        frame.target = &*holder;
    }
    static constexpr Sink sink{.scalar = &scalar, .unwrap = &unwrap};
};

template <class T>
struct VectorSink {
    // Elements are made in place, then decoded.
    static constexpr bool usable = std::is_default_constructible_v<T>;
    static bool beginArray(Frame& frame) {
        static_cast<std::vector<T>*>(frame.target)->clear();
        return true;
    }
    static bool element(Frame& frame, FrameStack& frames) {
        auto& elements = *static_cast<std::vector<T>*>(frame.target);
        return frames.push(sinkOf<T, void>(), &elements.emplace_back());
    }
    static bool end(Frame&) { return true; }
    static constexpr Sink sink{.beginArray = &beginArray, .element = &element, .endArray = &end};
};

// Of two members with one key the last one counts, as in the value tree.
template <class Map>
struct MapSink {
    using Mapped = typename Map::mapped_type;
    static constexpr bool usable = std::is_default_constructible_v<Mapped>;
    static bool beginObject(Frame& frame) {
        static_cast<Map*>(frame.target)->clear();
        return true;
    }
    static bool key(Frame& frame, std::string_view name, FrameStack& frames) {
        auto& map = *static_cast<Map*>(frame.target);
        auto& slot = map.insert_or_assign(std::string(name), Mapped{}).first->second;
        return frames.push(sinkOf<Mapped, void>(), &slot);
    }
    static bool end(Frame&) { return true; }
    static constexpr Sink sink{.beginObject = &beginObject, .key = &key, .endObject = &end};
};

// A declared record: each member is matched to its field once, in whatever order the members
// come; at the end every required field must have been read, and optional ones not read are
// absent. Of two members with one key the last one counts, as in the value tree.
template <DeclaredRecord T>
struct RecordSink {
    static constexpr auto fields = T::codingFields();
    static constexpr std::size_t count = std::tuple_size_v<decltype(fields)>;
    // A record without fields accepts any value but null, and one key shared by two fields
    // feeds both: those go through the tree.
    static constexpr bool usable = count > 0 && count <= 64 && detail::keysDistinct(fields);

    template <class Owner, class Member, class Custom>
    static bool pushField(FrameStack& frames, T& record, const RequiredField<Owner, Member, Custom>& field) {
        return frames.push(sinkOf<Member, Custom>(), &(record.*field.member));
    }
    template <class Owner, class Member, class Custom>
    static bool pushField(FrameStack& frames, T& record, const OptionalField<Owner, Member, Custom>& field) {
        return frames.push(OptionalSink<Member, Custom>::sink, &(record.*field.member));
    }
    template <std::size_t I>
    static bool pushFieldAt(Frame& frame, FrameStack& frames) {
        return pushField(frames, *static_cast<T*>(frame.target), std::get<I>(fields));
    }

    using Pusher = bool (*)(Frame&, FrameStack&);
    struct Entry {
        std::string_view key;
        Pusher push;
        bool required;
    };

    template <class Owner, class Member, class Custom>
    static constexpr bool required(const RequiredField<Owner, Member, Custom>&) {
        return true;
    }
    template <class Owner, class Member, class Custom>
    static constexpr bool required(const OptionalField<Owner, Member, Custom>&) {
        return false;
    }

    template <std::size_t... I>
    static constexpr std::array<Entry, count> makeEntries(std::index_sequence<I...>) {
        return {Entry{std::get<I>(fields).key, &pushFieldAt<I>, required(std::get<I>(fields))}...};
    }
    static constexpr auto entries = makeEntries(std::make_index_sequence<count>{});

    static constexpr std::uint64_t requiredMask = [] {
        std::uint64_t mask = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (entries[i].required) mask |= std::uint64_t{1} << i;
        }
        return mask;
    }();

    static bool beginObject(Frame& frame) {
        frame.seen = 0;
        frame.next = 0;
        return true;
    }
    static bool key(Frame& frame, std::string_view name, FrameStack& frames) {
        // Peers send the fields in their declared order: try the one after the last first.
        for (std::size_t n = 0, i = frame.next; n < count; ++n, i = i + 1 == count ? 0 : i + 1) {
            if (entries[i].key == name) {
                frame.seen |= std::uint64_t{1} << i;
                frame.next = static_cast<std::uint32_t>(i + 1 == count ? 0 : i + 1);
                return entries[i].push(frame, frames);
            }
        }
        return frames.push(skipSink, nullptr);
    }
    static bool endObject(Frame& frame) {
        if ((frame.seen & requiredMask) != requiredMask) return false;
        if ((frame.seen | requiredMask) != allMask) {
            resetMissing(*static_cast<T*>(frame.target), frame.seen, std::make_index_sequence<count>{});
        }
        return true;
    }
    static constexpr std::uint64_t allMask = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;

    template <class Owner, class Member, class Custom>
    static void reset(T&, const RequiredField<Owner, Member, Custom>&) {}
    template <class Owner, class Member, class Custom>
    static void reset(T& record, const OptionalField<Owner, Member, Custom>& field) {
        (record.*field.member).reset();
    }
    template <std::size_t... I>
    static void resetMissing(T& record, std::uint64_t seen, std::index_sequence<I...>) {
        (((seen & (std::uint64_t{1} << I)) ? void() : reset(record, std::get<I>(fields))), ...);
    }

    static constexpr Sink sink{.beginObject = &beginObject, .key = &key, .endObject = &endObject};
};

}  // namespace nuvlo::core::coding::events

namespace nuvlo::core::coding {

// True when T is decoded from parser events, not from a value tree.
template <class T>
constexpr bool decodesFromEvents() {
    return events::SinkOf<T, void>::fromEvents;
}

// Decodes `text` into `value` from parser events. False when it did not: the caller decodes
// through the value tree, which reports why.
template <class T>
bool decodeFromEvents(std::string_view text, T& value) {
    return events::decode(text, events::sinkOf<T, void>(), &value);
}

}  // namespace nuvlo::core::coding
