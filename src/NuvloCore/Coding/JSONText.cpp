#include "NuvloCore/Coding/JSONText.h"

#include <boost/json/array.hpp>
#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/error.hpp>
#include <boost/json/object.hpp>
#include <boost/json/parse_options.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>
#include <boost/json/value_stack.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "NuvloCore/Coding/DecodingError.h"
#include "NuvloCore/Coding/NumberText.h"
#include "NuvloCore/Coding/ValueReader.h"

namespace nuvlo::core::coding {

namespace json = boost::json;

namespace {

// Builds the value tree as Boost's own parser does, except that fractional numbers are
// converted from their text with correct rounding: Boost's fast conversion can be one unit in
// the last place off, so a double written in shortest form would not always read back equal.
class ValueBuilder {
public:
    static constexpr std::size_t max_object_size = json::object::max_size();
    static constexpr std::size_t max_array_size = json::array::max_size();
    static constexpr std::size_t max_key_size = json::string::max_size();
    static constexpr std::size_t max_string_size = json::string::max_size();

    // `temp` holds the parse's intermediate data while it fits, as in Boost's own parse(): a
    // frame-sized document then needs no allocation beyond its values.
    ValueBuilder(unsigned char* temp, std::size_t size) : stack({}, temp, size) {}

    json::value_stack stack;

    bool on_document_begin(json::error_code&) { return true; }
    bool on_document_end(json::error_code&) { return true; }
    bool on_object_begin(json::error_code&) { return true; }
    bool on_object_end(std::size_t size, json::error_code&) {
        stack.push_object(size);
        return true;
    }
    bool on_array_begin(json::error_code&) { return true; }
    bool on_array_end(std::size_t size, json::error_code&) {
        stack.push_array(size);
        return true;
    }
    bool on_key_part(json::string_view part, std::size_t, json::error_code&) {
        stack.push_chars(part);
        return true;
    }
    bool on_key(json::string_view key, std::size_t, json::error_code&) {
        stack.push_key(key);
        return true;
    }
    bool on_string_part(json::string_view part, std::size_t, json::error_code&) {
        stack.push_chars(part);
        return true;
    }
    bool on_string(json::string_view text, std::size_t, json::error_code&) {
        stack.push_string(text);
        return true;
    }
    bool on_number_part(json::string_view part, json::error_code&) {
        numberText_.append(part.data(), part.size());
        return true;
    }
    bool on_int64(std::int64_t number, json::string_view, json::error_code&) {
        numberText_.clear();
        stack.push_int64(number);
        return true;
    }
    bool on_uint64(std::uint64_t number, json::string_view, json::error_code&) {
        numberText_.clear();
        stack.push_uint64(number);
        return true;
    }
    bool on_double(double number, json::string_view last, json::error_code&) {
        std::string_view text(last.data(), last.size());
        if (!numberText_.empty()) {
            numberText_.append(text);
            text = numberText_;
        }
        stack.push_double(exactDouble(number, text));
        numberText_.clear();
        return true;
    }
    bool on_bool(bool flag, json::error_code&) {
        stack.push_bool(flag);
        return true;
    }
    bool on_null(json::error_code&) {
        stack.push_null();
        return true;
    }
    bool on_comment_part(json::string_view, json::error_code&) { return true; }
    bool on_comment(json::string_view, json::error_code&) { return true; }

private:
    std::string numberText_;
};

// Boost turns the digits into an integer and then multiplies or divides it by a power of ten
// from a table. When the integer is below 2^53 and the power at most 10^22, both operands
// are exact and the one operation rounds correctly, so the number needs no second
// conversion; that covers the numbers peers usually send ("0.25", "1700000000.5").
bool convertedExactly(std::string_view text) noexcept {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    int digits = 0;
    int fractionDigits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) ++digits;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            ++digits;
            ++fractionDigits;
        }
    }
    int exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        int exponentDigits = 0;
        for (; i < text.size() && isDigit(text[i]); ++i) {
            if (++exponentDigits > 3) return false;
            exponent = exponent * 10 + (text[i] - '0');
        }
        if (negative) exponent = -exponent;
    }
    // Fifteen decimal digits are always below 2^53.
    const int power = exponent - fractionDigits;
    return i == text.size() && digits <= 15 && power >= -22 && power <= 22;
}

[[noreturn]] void failInvalid(const json::error_code& error) {
    throw DecodingError(DecodingErrorKind::dataCorrupted, {},
                        "The given data was not valid JSON. (" + error.message() + ")");
}

}  // namespace

double exactDouble(double parsed, std::string_view text) noexcept {
    if (convertedExactly(text)) return parsed;
    double exact = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), exact);
    // Out of range (overflow or underflow) keeps Boost's value: an infinity or a zero.
    if (result.ec == std::errc() && result.ptr == text.data() + text.size()) return exact;
    return parsed;
}

json::value parseJSON(std::string_view text) { return parseJSON(text, json::storage_ptr()); }

json::value parseJSON(std::string_view text, json::storage_ptr storage) {
    json::parse_options options;
    // One level more than decoding accepts, so that the decoder, which knows the coding path,
    // is the one that reports too deep a document.
    options.max_depth = kMaxNestingDepth + 2;
    unsigned char temp[BOOST_JSON_STACK_BUFFER_SIZE];
    json::basic_parser<ValueBuilder> parser(options, temp, sizeof temp);
    parser.handler().stack.reset(std::move(storage));
    json::error_code error;
    const std::size_t consumed = parser.write_some(false, text.data(), text.size(), error);
    if (error) failInvalid(error);
    if (consumed < text.size()) failInvalid(json::make_error_code(json::error::extra_data));
    return parser.handler().stack.release();
}

namespace {

bool needsEscape(char c) noexcept {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || c == '"' || c == '\\';
}

// Whether any of the eight bytes of `word` needs an escape: a control character, a quote or a
// backslash. Bytes of multi-byte UTF-8 sequences (0x80 and up) never do.
bool wordNeedsEscape(std::uint64_t word) noexcept {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    const auto hasZeroByte = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    const std::uint64_t below20 = (word - ones * 0x20) & ~word & highs;
    return (below20 | hasZeroByte(word ^ (ones * '"')) | hasZeroByte(word ^ (ones * '\\'))) != 0;
}

// The length of the leading run of `text` that needs no escape, eight bytes at a time.
std::size_t plainPrefix(std::string_view text) noexcept {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, sizeof word);
        if (wordNeedsEscape(word)) break;
    }
    while (i < text.size() && !needsEscape(text[i])) ++i;
    return i;
}

}  // namespace

void appendJSONString(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::size_t start = plainPrefix(text);
    out.reserve(out.size() + text.size() + 2);
    out.append(1, '"').append(text.data(), start);
    if (start == text.size()) {
        out.append(1, '"');
        return;
    }
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        if (!needsEscape(c)) continue;
        // Plain stretches go in whole; only the characters that need it are escaped.
        out.append(text.data() + start, i - start);
        start = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default: {
                const auto byte = static_cast<unsigned char>(c);
                const char escape[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xF]};
                out.append(escape, sizeof escape);
            }
        }
    }
    out.append(text.data() + start, text.size() - start);
    out += '"';
}

namespace {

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
            appendJSONString(out, {text.data(), text.size()});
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
                appendJSONString(out, {member.key().data(), member.key().size()});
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

}  // namespace nuvlo::core::coding
