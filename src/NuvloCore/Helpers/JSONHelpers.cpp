/*
 * Writes JSON values as text, percent-encodes text for a query, and reads text as a JSON object.
 * The writer lays out arrays and objects itself by recursion and leaves scalars and keys to the
 * coding layer.
 */
#include "NuvloCore/Helpers/JSONHelpers.h"

#include <boost/json/array.hpp>

#include <algorithm>
#include <vector>

namespace nuvlo::core {

namespace json = boost::json;

namespace {

// Two spaces per level, so depth 3 gives six.
void appendIndent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

// Appends value at the current position; the caller has already written any indent before it.
// Children go at depth + 1 and the closing bracket at depth, so pretty [1] gives "[\n  1\n]".
void append(std::string& out, const json::value& value, JSONWritingOptions options, int depth) {
    const bool pretty = has(options, JSONWritingOptions::prettyPrinted);
    // Pretty-printed, an empty container keeps its two line breaks: "{\n\n}" at its own indent.
    if (pretty && ((value.is_array() && value.get_array().empty()) || (value.is_object() && value.get_object().empty()))) {
        out += value.is_array() ? "[\n\n" : "{\n\n";
        appendIndent(out, depth);
        out += value.is_array() ? ']' : '}';
        return;
    }
    if (value.is_array()) {
        const auto& elements = value.get_array();
        out += '[';
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (i > 0) out += ',';
            if (pretty) {
                out += '\n';
                appendIndent(out, depth + 1);
            }
            append(out, elements[i], options, depth + 1);
        }
        if (pretty && !elements.empty()) {
            out += '\n';
            appendIndent(out, depth);
        }
        out += ']';
        return;
    }
    if (value.is_object()) {
        const auto& object = value.get_object();
        // Sorting pointers leaves the const object untouched and copies no members.
        std::vector<const json::key_value_pair*> members;
        members.reserve(object.size());
        for (const auto& member : object) members.push_back(&member);
        if (has(options, JSONWritingOptions::sortedKeys)) {
            // Keys compare as raw characters, not as numbers or words: "B" comes before "a", and
            // "a10" before "a2".
            std::sort(members.begin(), members.end(), [](const auto* a, const auto* b) { return a->key() < b->key(); });
        }
        out += '{';
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i > 0) out += ',';
            if (pretty) {
                out += '\n';
                appendIndent(out, depth + 1);
            }
            // Wrapping the key as a JSON string gives it the same quoting and escaping as string
            // values.
            coding::appendJSON(out, json::string(members[i]->key()));
            out += pretty ? " : " : ":";
            append(out, members[i]->value(), options, depth + 1);
        }
        if (pretty && !members.empty()) {
            out += '\n';
            appendIndent(out, depth);
        }
        out += '}';
        return;
    }
    coding::appendJSON(out, value);
}

// '%' is outside the set, so text already encoded is encoded again: "%20" becomes "%2520".
bool allowedInQuery(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-._~!$&'()*+,;=:@/?").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string serializeJSON(const json::value& value, JSONWritingOptions options) {
    std::string out;
    append(out, value, options, 0);
    return out;
}

std::string percentEncodedForQuery(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        // Unsigned, so bytes above 0x7F index the hex table correctly: 0xC3 splits into 12 and 3,
        // giving "%C3".
        const auto byte = static_cast<unsigned char>(c);
        if (allowedInQuery(byte)) {
            result += c;
        } else {
            result += '%';
            result += hex[byte >> 4];
            result += hex[byte & 0xF];
        }
    }
    return result;
}

// Gives nullopt both for text that fails to decode and for valid JSON of another kind, such as
// "[1]"; exceptions other than DecodingError reach the caller.
std::optional<json::object> jsonDictionary(std::string_view text) {
    try {
        json::value parsed = coding::parseJSON(text);
        if (parsed.is_object()) return std::move(parsed.get_object());
    } catch (const coding::DecodingError&) {
    }
    return std::nullopt;
}

}  // namespace nuvlo::core
