#include "NuvloCore/Coding/JSONText.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/parse_options.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>

#include <array>
#include <charconv>
#include <cmath>

#include "NuvloCore/Coding/DecodingError.h"
#include "NuvloCore/Coding/ValueReader.h"

namespace nuvlo::coding {

namespace json = boost::json;

json::value parseJSON(std::string_view text) {
    json::parse_options options;
    // One level more than decoding accepts, so that the decoder, which knows the coding path,
    // is the one that reports too deep a document.
    options.max_depth = kMaxNestingDepth + 2;
    boost::system::error_code error;
    json::value value = json::parse(text, error, {}, options);
    if (error) {
        throw DecodingError(DecodingErrorKind::dataCorrupted, {},
                            "The given data was not valid JSON. (" + error.message() + ")");
    }
    return value;
}

namespace {

void appendString(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += hex[byte >> 4];
                    out += hex[byte & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

template <class Number>
void appendNumber(std::string& out, Number number) {
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
    out.append(buffer.data(), result.ptr);
}

}  // namespace

void appendJSON(std::string& out, const json::value& value) {
    switch (value.kind()) {
        case json::kind::null: out += "null"; break;
        case json::kind::bool_: out += value.get_bool() ? "true" : "false"; break;
        case json::kind::int64: appendNumber(out, value.get_int64()); break;
        case json::kind::uint64: appendNumber(out, value.get_uint64()); break;
        case json::kind::double_: {
            const double number = value.get_double();
            // JSON has no form for these; the coders refuse them before they get here.
            if (!std::isfinite(number)) {
                out += "null";
            } else if (std::trunc(number) == number && std::fabs(number) < 9007199254740992.0) {
                // Whole numbers in the exactly representable range (dates in whole seconds, for
                // one) are written as integers, as peers write them, not as "1.7e+09".
                appendNumber(out, static_cast<std::int64_t>(number));
            } else {
                appendNumber(out, number);
            }
            break;
        }
        case json::kind::string: {
            const auto& text = value.get_string();
            appendString(out, {text.data(), text.size()});
            break;
        }
        case json::kind::array: {
            out += '[';
            bool first = true;
            for (const auto& element : value.get_array()) {
                if (!first) out += ',';
                first = false;
                appendJSON(out, element);
            }
            out += ']';
            break;
        }
        case json::kind::object: {
            out += '{';
            bool first = true;
            for (const auto& member : value.get_object()) {
                if (!first) out += ',';
                first = false;
                appendString(out, {member.key().data(), member.key().size()});
                out += ':';
                appendJSON(out, member.value());
            }
            out += '}';
            break;
        }
    }
}

std::string serializeJSON(const json::value& value) {
    std::string out;
    appendJSON(out, value);
    return out;
}

}  // namespace nuvlo::coding
