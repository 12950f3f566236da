#pragma once

// Shared helpers of the document model tests.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>

#include "NuvloCore/Coding/JSONCoding.h"

namespace nuvlo::testing {

// JSON text in the compact form the encoder writes, keys in the order given.
inline std::string canonicalJSON(std::string_view text) { return nuvlo::core::coding::serializeJSON(nuvlo::core::coding::parseJSON(text)); }

// Decodes `text` as T and encodes the result again.
template <class T>
std::string reencode(std::string_view text) {
    return nuvlo::core::coding::encodeJSON(nuvlo::core::coding::decodeJSON<T>(text));
}

// What decoding `text` as T throws; a test failure when it decodes.
template <class T>
nuvlo::core::coding::DecodingError decodingError(std::string_view text) {
    try {
        (void)nuvlo::core::coding::decodeJSON<T>(text);
    } catch (const nuvlo::core::coding::DecodingError& error) {
        return error;
    }
    ADD_FAILURE() << "decoded without an error: " << text;
    return nuvlo::core::coding::DecodingError(nuvlo::core::coding::DecodingErrorKind::dataCorrupted, {}, "no error");
}

inline bool isFreshID(const std::string& id) {
    static const std::regex pattern("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    return std::regex_match(id, pattern);
}

// A failing decode: the error's kind and where it points ("a.b[0].c").
struct FailureCase {
    const char* name;
    const char* json;
    nuvlo::core::coding::DecodingErrorKind kind;
    const char* path;
};

inline void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.name; }

template <class T>
void expectFailure(const FailureCase& failure) {
    const auto error = decodingError<T>(failure.json);
    EXPECT_EQ(error.kind(), failure.kind) << failure.json << "\n" << error.what();
    EXPECT_EQ(nuvlo::core::coding::describe(error.codingPath()), failure.path) << failure.json << "\n" << error.what();
}

}  // namespace nuvlo::testing
