#pragma once

// Helpers of the workspace record tests: JSON samples edited key by key, and decode-failure
// tables checked for error kind, coding path and (where it matters) description.

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "NuvloCore/Coding/JSONCoding.h"

namespace workspace_test {

using nuvlo::core::coding::DecodingError;
using nuvlo::core::coding::DecodingErrorKind;

inline boost::json::object& objectAt(boost::json::value& root, std::string_view dottedPath, std::string& lastKey) {
    boost::json::object* object = &root.as_object();
    std::size_t start = 0;
    for (std::size_t dot = dottedPath.find('.'); dot != std::string_view::npos; dot = dottedPath.find('.', start)) {
        object = &(*object)[dottedPath.substr(start, dot - start)].as_object();
        start = dot + 1;
    }
    lastKey = std::string(dottedPath.substr(start));
    return *object;
}

// `json` with keys set (values given as JSON text) and keys removed; a key may be a dotted path
// into nested objects ("memberSpace.bio").
inline std::string edited(std::string_view json,
                          std::initializer_list<std::pair<std::string_view, std::string_view>> set,
                          std::initializer_list<std::string_view> erase = {}) {
    boost::json::value root = boost::json::parse(json);
    for (const auto& [path, value] : set) {
        std::string key;
        objectAt(root, path, key)[key] = boost::json::parse(value);
    }
    for (const auto& path : erase) {
        std::string key;
        auto& object = objectAt(root, path, key);
        // Rebuilt rather than erased in place, which would move the last key into the gap.
        boost::json::object kept;
        for (const auto& member : object) {
            if (member.key() != key) kept.emplace(member.key(), member.value());
        }
        object = std::move(kept);
    }
    return nuvlo::core::coding::serializeJSON(root);
}

inline std::string without(std::string_view json, std::initializer_list<std::string_view> erase) {
    return edited(json, {}, erase);
}

struct DecodeFailure {
    std::string name;
    std::string json;
    DecodingErrorKind kind;
    std::string path;
    std::string description = {};  // checked when given
};

template <class T>
void expectDecodeFailure(const DecodeFailure& expected) {
    SCOPED_TRACE(expected.name);
    try {
        (void)nuvlo::core::coding::decodeJSON<T>(expected.json);
        ADD_FAILURE() << "decoded " << expected.json;
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), expected.kind) << error.what();
        EXPECT_EQ(nuvlo::core::coding::describe(error.codingPath()), expected.path) << error.what();
        if (!expected.description.empty()) {
            EXPECT_EQ(error.debugDescription(), expected.description);
        }
    }
}

template <class T>
void expectDecodeFailures(std::initializer_list<DecodeFailure> cases) {
    for (const auto& expected : cases) expectDecodeFailure<T>(expected);
}

// Decoding then encoding gives the same text back (samples are written in the wire key order).
template <class T>
void expectRoundTrip(std::string_view json) {
    EXPECT_EQ(nuvlo::core::coding::encodeJSON(nuvlo::core::coding::decodeJSON<T>(json)), json);
}

template <class T>
std::size_t hashOf(const T& value) {
    return std::hash<T>{}(value);
}

inline constexpr DecodingErrorKind keyNotFound = DecodingErrorKind::keyNotFound;
inline constexpr DecodingErrorKind valueNotFound = DecodingErrorKind::valueNotFound;
inline constexpr DecodingErrorKind typeMismatch = DecodingErrorKind::typeMismatch;
inline constexpr DecodingErrorKind dataCorrupted = DecodingErrorKind::dataCorrupted;

// Samples in wire key order.
inline constexpr std::string_view kMinimalMember =
    R"({"name":"Ada","role":"Poster","status":"Normal","avatarUrl":"https://a.example/ada.png","memberId":"m1"})";

inline constexpr std::string_view kFullMember =
    R"({"name":"Ada","role":"Admin","email":"ada@example.com","status":"Normal","avatarUrl":"https://a.example/ada.png",)"
    R"("lastNtfReadAt":17,"memberId":"m1","memberSpace":{"bio":"hi","bgUrl":"https://a.example/bg.png","position":2,)"
    R"("stickers":[{"url":"https://a.example/s.png","desc":"star"}],"highlight":"top"},"receiverId":12.5,)"
    R"("createAt":1700000000,"updateAt":1700000100.5})";

}  // namespace workspace_test
