#pragma once

// The coders of the wire-coding layer. Include this only in source files that decode or encode;
// model headers include Fields.h.
//
// A coder is a specialisation of Coder<T> with
//     static T decode(const ValueReader& reader);
//     static boost::json::value encode(const T& value);
// and optionally
//     static void write(std::string& out, const T& value);
// which appends the same JSON text as serializeJSON(encode(value)) would, without the value tree.
// Provided here: strings, booleans, integers, doubles, Date, JSON values, std::optional,
// std::vector, std::map/unordered_map with text keys, declared enumerations and declared records.

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>

#include <array>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "NuvloCore/Coding/DecodingError.h"
#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Coding/JSONText.h"
#include "NuvloCore/Coding/ValueReader.h"
#include "NuvloCore/Date.h"

namespace nuvlo::core::coding {

// The sinks that decode each generic coder's values straight from parser events (EventDecoder.h).
namespace events {
struct StringSink;
struct BoolSink;
template <class T>
struct IntegerSink;
template <class T>
struct FloatSink;
struct DateSink;
template <class E>
struct EnumSink;
template <class T, class Custom>
struct OptionalSink;
template <class T>
struct VectorSink;
template <class Map>
struct MapSink;
template <DeclaredRecord T>
struct RecordSink;
}  // namespace events

template <class T>
T decode(const ValueReader& reader) {
    return Coder<T>::decode(reader);
}

template <class T>
boost::json::value encode(const T& value) {
    return Coder<T>::encode(value);
}

template <class T>
concept WritesText = requires(std::string& out, const T& value) { Coder<T>::write(out, value); };

// Appends the JSON text of `value`: straight from its coder when the coder writes text, through
// its JSON value otherwise (coders defined by hand build values).
template <class T>
void writeJSON(std::string& out, const T& value) {
    if constexpr (WritesText<T>) {
        Coder<T>::write(out, value);
    } else {
        appendJSON(out, Coder<T>::encode(value));
    }
}

template <>
struct Coder<std::string> {
    using Events = events::StringSink;
    static std::string decode(const ValueReader& reader) { return std::string(reader.string()); }
    static boost::json::value encode(const std::string& value) { return boost::json::string(value); }
    static void write(std::string& out, const std::string& value) { appendJSONString(out, value); }
};

template <>
struct Coder<bool> {
    using Events = events::BoolSink;
    static bool decode(const ValueReader& reader) { return reader.boolean(); }
    static boost::json::value encode(bool value) { return value; }
    static void write(std::string& out, bool value) { out += value ? "true" : "false"; }
};

template <std::integral T>
    requires(!std::same_as<T, bool>)
struct Coder<T> {
    using Events = events::IntegerSink<T>;
    static T decode(const ValueReader& reader) {
        const std::int64_t wide = reader.int64();
        if constexpr (!std::same_as<T, std::int64_t>) {
            // Compared as integers of either sign: a negative value fits a narrower signed type.
            if (!std::in_range<T>(wide)) {
                reader.fail(DecodingErrorKind::dataCorrupted,
                            "Parsed JSON number <" + std::to_string(wide) + "> does not fit.");
            }
        }
        return static_cast<T>(wide);
    }
    static boost::json::value encode(T value) {
        if constexpr (std::is_signed_v<T>) {
            return static_cast<std::int64_t>(value);
        } else {
            return static_cast<std::uint64_t>(value);
        }
    }
    // A number is a scalar value: no tree is built for it.
    static void write(std::string& out, T value) { appendJSON(out, encode(value)); }
};

template <std::floating_point T>
struct Coder<T> {
    using Events = events::FloatSink<T>;
    static T decode(const ValueReader& reader) { return static_cast<T>(reader.number()); }
    static boost::json::value encode(T value) {
        if (!std::isfinite(value)) throw EncodingError("Unable to encode a non-finite number as JSON.");
        return static_cast<double>(value);
    }
    static void write(std::string& out, T value) { appendJSON(out, encode(value)); }
};

// How dates are written while encoding on this thread. Most JSON keeps the fraction of a second;
// the request layer writes whole seconds (truncated toward zero) in bodies and query objects and
// selects that with a DateEncodingScope around its encoding.
enum class DateEncoding { secondsSince1970, wholeSecondsSince1970 };

DateEncoding currentDateEncoding() noexcept;

class DateEncodingScope {
public:
    explicit DateEncodingScope(DateEncoding encoding) noexcept;
    ~DateEncodingScope();
    DateEncodingScope(const DateEncodingScope&) = delete;
    DateEncodingScope& operator=(const DateEncodingScope&) = delete;

private:
    DateEncoding previous_;
};

// Seconds since 1970 as a JSON number (an integer under wholeSecondsSince1970).
template <>
struct Coder<Date> {
    using Events = events::DateSink;
    static Date decode(const ValueReader& reader) { return Date::fromSecondsSince1970(reader.number()); }
    static boost::json::value encode(const Date& value);
    static void write(std::string& out, const Date& value) { appendJSON(out, encode(value)); }
};

// Any JSON value, kept as it came.
template <>
struct Coder<boost::json::value> {
    // A copy keeps its source's memory resource; the decoded value must own its memory, since
    // the tree it came from may live in an arena freed when decoding ends.
    static boost::json::value decode(const ValueReader& reader) {
        return boost::json::value(reader.json(), boost::json::storage_ptr());
    }
    static boost::json::value encode(const boost::json::value& value) { return value; }
    static void write(std::string& out, const boost::json::value& value) { appendJSON(out, value); }
};

template <>
struct Coder<boost::json::object> {
    static boost::json::object decode(const ValueReader& reader) {
        return boost::json::object(reader.object(), boost::json::storage_ptr());
    }
    static boost::json::value encode(const boost::json::object& value) { return value; }
};

// As an element of a list or map, null is an absent value.
template <class T>
struct Coder<std::optional<T>> {
    using Events = events::OptionalSink<T, void>;
    static std::optional<T> decode(const ValueReader& reader) {
        if (reader.isNull()) return std::nullopt;
        return Coder<T>::decode(reader);
    }
    static boost::json::value encode(const std::optional<T>& value) {
        if (!value) return nullptr;
        return Coder<T>::encode(*value);
    }
    static void write(std::string& out, const std::optional<T>& value) {
        if (!value) {
            out += "null";
        } else {
            writeJSON(out, *value);
        }
    }
};

template <class T>
struct Coder<std::vector<T>> {
    using Events = events::VectorSink<T>;
    static std::vector<T> decode(const ValueReader& reader) {
        const auto& elements = reader.array();
        std::vector<T> result;
        result.reserve(elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i) {
            result.push_back(Coder<T>::decode(reader.child(i, elements[i])));
        }
        return result;
    }
    static boost::json::value encode(const std::vector<T>& value) {
        boost::json::array elements;
        elements.reserve(value.size());
        for (const auto& element : value) elements.push_back(Coder<T>::encode(element));
        return elements;
    }
    static void write(std::string& out, const std::vector<T>& value) {
        out += '[';
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i > 0) out += ',';
            writeJSON(out, value[i]);
        }
        out += ']';
    }
};

template <class Map>
struct TextKeyedMapCoder {
    using Events = events::MapSink<Map>;
    static Map decode(const ValueReader& reader) {
        Map result;
        for (const auto& member : reader.object()) {
            const std::string_view key(member.key().data(), member.key().size());
            result.insert_or_assign(std::string(key),
                                    Coder<typename Map::mapped_type>::decode(reader.child(key, member.value())));
        }
        return result;
    }
    static boost::json::value encode(const Map& value) {
        boost::json::object members;
        members.reserve(value.size());
        for (const auto& [key, element] : value) {
            members.emplace(key, Coder<typename Map::mapped_type>::encode(element));
        }
        return members;
    }
    // The map's keys are distinct, so each is written once, in the map's order.
    static void write(std::string& out, const Map& value) {
        out += '{';
        bool first = true;
        for (const auto& [key, element] : value) {
            if (!first) out += ',';
            first = false;
            appendJSONString(out, key);
            out += ':';
            writeJSON(out, element);
        }
        out += '}';
    }
};

template <class T>
struct Coder<std::map<std::string, T>> : TextKeyedMapCoder<std::map<std::string, T>> {};

template <class T>
struct Coder<std::unordered_map<std::string, T>> : TextKeyedMapCoder<std::unordered_map<std::string, T>> {};

// String enumerations: exactly one of the declared texts, case-sensitive.
template <class E>
    requires DeclaredEnumeration<E>
struct Coder<E> {
    using Events = events::EnumSink<E>;
    static E decode(const ValueReader& reader) {
        const std::string_view text = reader.string();
        for (const auto& [value, name] : EnumCases<E>::cases) {
            if (name == text) return value;
        }
        reader.fail(DecodingErrorKind::dataCorrupted, "Cannot initialize " + std::string(EnumCases<E>::typeName) +
                                                          " from invalid String value " + std::string(text));
    }
    static boost::json::value encode(E value) { return boost::json::string(rawValue(value)); }
    static void write(std::string& out, E value) { appendJSONString(out, rawValue(value)); }
    static std::string_view rawValue(E value) {
        for (const auto& [candidate, name] : EnumCases<E>::cases) {
            if (candidate == value) return name;
        }
        throw EncodingError("Enumeration value without a text form.");
    }
};

// The text of a declared enumeration value.
template <class E>
    requires DeclaredEnumeration<E>
std::string_view rawValue(E value) {
    return Coder<E>::rawValue(value);
}

// Encodes the alternative a bare-value union holds, through that alternative's coder; the
// alternative `Null` is written as JSON null.
template <class Null, class Variant>
boost::json::value encodeBareAlternative(const Variant& value) {
    return std::visit(
        [](const auto& payload) -> boost::json::value {
            using Payload = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Payload, Null>) {
                return nullptr;
            } else {
                return Coder<Payload>::encode(payload);
            }
        },
        value);
}

namespace detail {

template <class Custom, class Member>
Member decodeWith(const ValueReader& reader) {
    if constexpr (std::is_void_v<Custom>) {
        return Coder<Member>::decode(reader);
    } else {
        return Custom::decode(reader);
    }
}

template <class Custom, class Member>
boost::json::value encodeWith(const Member& value) {
    if constexpr (std::is_void_v<Custom>) {
        return Coder<Member>::encode(value);
    } else {
        return Custom::encode(value);
    }
}

template <class Custom, class Member>
void writeWith(std::string& out, const Member& value) {
    if constexpr (std::is_void_v<Custom>) {
        writeJSON(out, value);
    } else if constexpr (requires { Custom::write(out, value); }) {
        Custom::write(out, value);
    } else {
        appendJSON(out, Custom::encode(value));
    }
}

template <class Owner, class Member, class Custom>
void readField(const ValueReader& reader, Owner& record, const RequiredField<Owner, Member, Custom>& field) {
    record.*field.member = decodeWith<Custom, Member>(reader.at(field.key));
}

template <class Owner, class Member, class Custom>
void readField(const ValueReader& reader, Owner& record, const OptionalField<Owner, Member, Custom>& field) {
    const auto* found = reader.find(field.key);
    if (found == nullptr || found->is_null()) {
        record.*field.member = std::nullopt;
    } else {
        record.*field.member = decodeWith<Custom, Member>(reader.child(field.key, *found));
    }
}

template <class Owner, class Member, class Custom>
void writeField(boost::json::object& members, const Owner& record, const RequiredField<Owner, Member, Custom>& field) {
    members.emplace(field.key, encodeWith<Custom, Member>(record.*field.member));
}

template <class Owner, class Member, class Custom>
void writeField(boost::json::object& members, const Owner& record, const OptionalField<Owner, Member, Custom>& field) {
    if (const auto& value = record.*field.member) members.emplace(field.key, encodeWith<Custom, Member>(*value));
}

// `,"key":` for field I of T, built once at compile time; written with its comma replaced by
// the opening brace when it is the object's first member.
template <class T, std::size_t I>
constexpr auto memberPrefix() {
    constexpr std::string_view key = std::get<I>(T::codingFields()).key;
    std::array<char, key.size() + 4> text{};
    text[0] = ',';
    text[1] = '"';
    for (std::size_t i = 0; i < key.size(); ++i) text[i + 2] = key[i];
    text[key.size() + 2] = '"';
    text[key.size() + 3] = ':';
    return text;
}

// Keys as declared are written as they are unless one needs an escape.
template <class T, std::size_t I>
constexpr bool plainKey() {
    // The key is copied out first: the tuple holding it is a temporary.
    constexpr std::string_view key = std::get<I>(T::codingFields()).key;
    for (const char c : key) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') return false;
    }
    return true;
}

template <class T, std::size_t I>
void writeMemberKey(std::string& out, bool& first) {
    if constexpr (plainKey<T, I>()) {
        static constexpr auto prefix = memberPrefix<T, I>();
        out.append(prefix.data(), prefix.size());
        if (first) out[out.size() - prefix.size()] = '{';
    } else {
        out += first ? '{' : ',';
        appendJSONString(out, std::get<I>(T::codingFields()).key);
        out += ':';
    }
    first = false;
}

template <class T, std::size_t I, class Owner, class Member, class Custom>
void writeMember(std::string& out, bool& first, const T& record, const RequiredField<Owner, Member, Custom>& field) {
    writeMemberKey<T, I>(out, first);
    writeWith<Custom, Member>(out, record.*field.member);
}

template <class T, std::size_t I, class Owner, class Member, class Custom>
void writeMember(std::string& out, bool& first, const T& record, const OptionalField<Owner, Member, Custom>& field) {
    const auto& value = record.*field.member;
    if (!value) return;
    writeMemberKey<T, I>(out, first);
    writeWith<Custom, Member>(out, *value);
}

// Writes the members of a record in declaration order, absent optionals left out, and the braces
// around them.
template <class T, std::size_t... I>
void writeMembers(std::string& out, const T& record, std::index_sequence<I...>) {
    [[maybe_unused]] static constexpr auto fields = T::codingFields();
    bool first = true;
    (writeMember<T, I>(out, first, record, std::get<I>(fields)), ...);
    out.append(first ? "{}" : "}", first ? 2 : 1);
}

// True when no two fields share a key. Only then is the text written field by field: in a value
// tree the first of two fields with one key would win.
template <class Fields>
constexpr bool keysDistinct(const Fields& fields) {
    return std::apply(
        [](const auto&... field) {
            const std::string_view keys[] = {std::string_view(), field.key...};
            for (std::size_t i = 1; i < std::size(keys); ++i) {
                for (std::size_t j = i + 1; j < std::size(keys); ++j) {
                    if (keys[i] == keys[j]) return false;
                }
            }
            return true;
        },
        fields);
}

}  // namespace detail

// Decodes the declared fields of a record into `record`, in declaration order; the first
// failing key decides the error. A record without fields accepts any non-null value.
template <DeclaredRecord T>
void decodeFields(const ValueReader& reader, T& record) {
    constexpr auto fields = T::codingFields();
    if constexpr (std::tuple_size_v<decltype(fields)> == 0) {
        if (reader.isNull()) reader.failType("a value");
    } else {
        reader.object();
        std::apply([&](const auto&... field) { (detail::readField(reader, record, field), ...); }, fields);
    }
}

// Writes the declared fields of a record into `members`, in declaration order, leaving absent
// optionals out.
template <DeclaredRecord T>
void encodeFields(boost::json::object& members, const T& record) {
    constexpr auto fields = T::codingFields();
    std::apply([&](const auto&... field) { (detail::writeField(members, record, field), ...); }, fields);
}

template <DeclaredRecord T>
struct RecordCoder {
    using Events = events::RecordSink<T>;
    static T decode(const ValueReader& reader) {
        T record{};
        decodeFields(reader, record);
        return record;
    }
    static boost::json::value encode(const T& record) {
        boost::json::object members;
        members.reserve(std::tuple_size_v<decltype(T::codingFields())>);
        encodeFields(members, record);
        return members;
    }
    static void write(std::string& out, const T& record) {
        constexpr auto fields = T::codingFields();
        if constexpr (detail::keysDistinct(fields)) {
            detail::writeMembers(out, record, std::make_index_sequence<std::tuple_size_v<decltype(fields)>>{});
        } else {
            appendJSON(out, encode(record));
        }
    }
};

template <class T>
    requires DeclaredRecord<T>
struct Coder<T> : RecordCoder<T> {};

}  // namespace nuvlo::core::coding

// Defines the out-of-line coder that NUVLO_DECLARE_CODER declared, from the record's fields.
#define NUVLO_DEFINE_RECORD_CODER(Type)                                                         \
    Type nuvlo::core::coding::Coder<Type>::decode(const ::nuvlo::core::coding::ValueReader& reader) {       \
        return ::nuvlo::core::coding::RecordCoder<Type>::decode(reader);                              \
    }                                                                                           \
    ::boost::json::value nuvlo::core::coding::Coder<Type>::encode(const Type& value) {                \
        return ::nuvlo::core::coding::RecordCoder<Type>::encode(value);                               \
    }

// The same for a coder declared with NUVLO_DECLARE_TEXT_CODER: also its text writer.
#define NUVLO_DEFINE_RECORD_TEXT_CODER(Type)                                                          \
    NUVLO_DEFINE_RECORD_CODER(Type)                                                                 \
    void nuvlo::core::coding::Coder<Type>::write(::std::string& out, const Type& value) {           \
        ::nuvlo::core::coding::RecordCoder<Type>::write(out, value);                                \
    }
