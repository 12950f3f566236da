#pragma once

// The declarative form of a wire record: the list of its keys, each tied to a member and marked
// required or optional, in the order the record reads and writes them. A record declares
//
//     static constexpr auto codingFields() {
//         using namespace nuvlo::core::coding;
//         return std::tuple{required("id", &MemberData::id), optional("name", &MemberData::name)};
//     }
//
// and the generic record coder (Coder.h) decodes and encodes it from that list. This header is
// light on purpose: model headers include it, the heavy JSON machinery stays in Coder.h.

#include <boost/json/fwd.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace nuvlo::core::coding {

class ValueReader;

// Required: key missing is keyNotFound, null is valueNotFound.
template <class Owner, class Member, class Custom = void>
struct RequiredField {
    std::string_view key;
    Member Owner::*member;
};

// Optional: key missing or null is absent; absent is not written.
template <class Owner, class Member, class Custom = void>
struct OptionalField {
    std::string_view key;
    std::optional<Member> Owner::*member;
};

template <class Owner, class Member>
constexpr auto required(std::string_view key, Member Owner::*member) {
    return RequiredField<Owner, Member>{key, member};
}

template <class Owner, class Member>
constexpr auto optional(std::string_view key, std::optional<Member> Owner::*member) {
    return OptionalField<Owner, Member>{key, member};
}

// The same with a coder of the field's own (a type with static decode(const ValueReader&) and
// encode(const Member&)), for members whose wire form differs from their type's usual one.
template <class Custom, class Owner, class Member>
constexpr auto required(std::string_view key, Member Owner::*member) {
    return RequiredField<Owner, Member, Custom>{key, member};
}

template <class Custom, class Owner, class Member>
constexpr auto optional(std::string_view key, std::optional<Member> Owner::*member) {
    return OptionalField<Owner, Member, Custom>{key, member};
}

template <class T>
concept DeclaredRecord = requires { T::codingFields(); };

// Text cases of a string enumeration: specialise with
//     static constexpr std::string_view typeName = "Role";
//     static constexpr std::array cases{std::pair{Role::owner, std::string_view("owner")}, ...};
template <class E>
struct EnumCases;

template <class E>
concept DeclaredEnumeration = requires { EnumCases<E>::cases; };

// True when the declared texts list every value of the enumeration once, in its order (value i
// at position i): lookups may then index the table by value.
template <class E>
    requires DeclaredEnumeration<E>
constexpr bool enumCasesInOrder() {
    for (std::size_t i = 0; i < EnumCases<E>::cases.size(); ++i) {
        if (EnumCases<E>::cases[i].first != static_cast<E>(i)) return false;
    }
    return true;
}

// The declared enumeration value of a text, or nothing.
template <class E>
    requires DeclaredEnumeration<E>
std::optional<E> enumFromRawValue(std::string_view text) {
    for (const auto& [value, name] : EnumCases<E>::cases) {
        if (name == text) return value;
    }
    return std::nullopt;
}

// Coder<T> turns a T into JSON and back. Records and enumerations get one from their
// declarations; a type with its own wire form specialises it (see Coder.h for the shape).
template <class T, class Enable = void>
struct Coder;

}  // namespace nuvlo::core::coding

// Declares that the coder of `Type` is defined out of line (in the record's own source file,
// with NUVLO_DEFINE_RECORD_CODER or by hand), so its users need not see the JSON machinery.
#define NUVLO_DECLARE_CODER(Type)                                                       \
    template <>                                                                         \
    struct nuvlo::core::coding::Coder<Type> {                                                 \
        static Type decode(const ::nuvlo::core::coding::ValueReader& reader);                 \
        static ::boost::json::value encode(const Type& value);                          \
    }

// The same for a type whose coder also writes its JSON text straight from the value, as
// serializeJSON(encode(value)) would, without building the value tree (large documents).
#define NUVLO_DECLARE_TEXT_CODER(Type)                                                  \
    template <>                                                                         \
    struct nuvlo::core::coding::Coder<Type> {                                           \
        static Type decode(const ::nuvlo::core::coding::ValueReader& reader);           \
        static ::boost::json::value encode(const Type& value);                          \
        static void write(::std::string& out, const Type& value);                       \
    }

// The same for a type that is only ever received: it has a decoder and no encoder.
#define NUVLO_DECLARE_DECODER(Type)                                                     \
    template <>                                                                         \
    struct nuvlo::core::coding::Coder<Type> {                                               \
        static Type decode(const ::nuvlo::core::coding::ValueReader& reader);           \
    }
