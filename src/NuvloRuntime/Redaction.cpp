#include "NuvloRuntime/Redaction.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace nuvlo::runtime {

namespace {

// Plain ASCII on purpose: the process locale must not change what counts as a letter.
char lowerASCII(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool isAlnumASCII(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isSpace(char c) { return c == ' ' || c == '\t'; }
bool isAnySpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string lowered(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), lowerASCII);
    return result;
}

bool startsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view prefix) {
    if (at > text.size() || text.size() - at < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lowerASCII(text[at + i]) != prefix[i]) return false;
    }
    return true;
}

bool containsAny(std::string_view loweredName, std::initializer_list<std::string_view> parts) {
    return std::any_of(parts.begin(), parts.end(),
                       [&](std::string_view part) { return loweredName.find(part) != std::string_view::npos; });
}

bool equalsAny(std::string_view loweredName, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), loweredName) != names.end();
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lowerASCII(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Names arrive percent-encoded in links and forms ("access%5Ftoken").
std::string percentDecoded(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexDigit(text[i + 1]);
            const int low = hexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                result += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        result += text[i] == '+' ? ' ' : text[i];
    }
    return result;
}

bool isMarker(std::string_view value) { return value.substr(0, kRedactedMarker.size()) == kRedactedMarker; }

// "a=1&token=x" with the sensitive values replaced.
std::string redactParameters(std::string_view parameters) {
    std::string result;
    result.reserve(parameters.size());
    std::size_t start = 0;
    while (start <= parameters.size()) {
        std::size_t end = parameters.find('&', start);
        if (end == std::string_view::npos) end = parameters.size();
        const std::string_view pair = parameters.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos && equals + 1 < pair.size() &&
            isSensitiveName(percentDecoded(pair.substr(0, equals)), true)) {
            result.append(pair.substr(0, equals + 1));
            result.append(kRedactedMarker);
        } else {
            result.append(pair);
        }
        if (end == parameters.size()) break;
        result += '&';
        start = end + 1;
    }
    return result;
}

bool isSchemeChar(char c) { return isAlnumASCII(c) || c == '+' || c == '-' || c == '.'; }

// --- passes of redactText -------------------------------------------------------------------

// "Authorization: Bearer x" and the like, at the start of a line.
std::string redactHeaderLines(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::size_t lineStart = 0;
    while (lineStart <= text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        const bool last = lineEnd == std::string_view::npos;
        if (last) lineEnd = text.size();
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        std::string_view carriageReturn;
        if (!line.empty() && line.back() == '\r') {
            carriageReturn = line.substr(line.size() - 1);
            line.remove_suffix(1);
        }
        std::size_t i = 0;
        while (i < line.size() && isSpace(line[i])) ++i;
        const std::size_t nameStart = i;
        while (i < line.size() && (isAlnumASCII(line[i]) || line[i] == '-' || line[i] == '_')) ++i;
        const std::size_t nameEnd = i;
        while (i < line.size() && isSpace(line[i])) ++i;
        bool handled = false;
        if (nameEnd > nameStart && i < line.size() && line[i] == ':') {
            const std::string_view name = line.substr(nameStart, nameEnd - nameStart);
            ++i;
            while (i < line.size() && isSpace(line[i])) ++i;
            const std::string_view value = line.substr(i);
            if (isSensitiveHeader(name) && !value.empty() && !isMarker(value)) {
                result.append(line.substr(0, i));
                result.append(redactHeader(name, value));
                handled = true;
            }
        }
        if (!handled) result.append(line);
        result.append(carriageReturn);
        if (last) break;
        result += '\n';
        lineStart = lineEnd + 1;
    }
    return result;
}

bool isToken68Char(char c) {
    return isAlnumASCII(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '+' || c == '/' || c == '=';
}

// "basic" is an ordinary word too; only a run that looks like base64 is a credential.
bool looksLikeBasicCredential(std::string_view token) {
    if (token.size() < 8) return false;
    for (std::size_t i = 0; i < token.size(); ++i) {
        const char c = token[i];
        if ((c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=' || (i > 0 && c >= 'A' && c <= 'Z')) return true;
    }
    return false;
}

std::string redactAuthorizationSchemes(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const bool boundary = i == 0 || !isAlnumASCII(text[i - 1]);
        std::size_t schemeLength = 0;
        bool basic = false;
        if (boundary && startsWithIgnoringCase(text, i, "bearer")) {
            schemeLength = 6;
        } else if (boundary && startsWithIgnoringCase(text, i, "basic")) {
            schemeLength = 5;
            basic = true;
        }
        if (schemeLength == 0) {
            result += text[i++];
            continue;
        }
        std::size_t j = i + schemeLength;
        const std::size_t spaceStart = j;
        while (j < text.size() && isSpace(text[j])) ++j;
        const std::size_t tokenStart = j;
        while (j < text.size() && isToken68Char(text[j])) ++j;
        const std::string_view token = text.substr(tokenStart, j - tokenStart);
        if (j > spaceStart && tokenStart > spaceStart && !token.empty() && (!basic || looksLikeBasicCredential(token))) {
            result.append(text.substr(i, tokenStart - i));
            result.append(kRedactedMarker);
        } else {
            result.append(text.substr(i, j - i));
        }
        i = j;
    }
    return result;
}

std::size_t backslashesBefore(std::string_view text, std::size_t position) {
    std::size_t count = 0;
    while (position > count && text[position - count - 1] == '\\') ++count;
    return count;
}

// Where the string that starts at `from` ends: at the quote itself of the closing `"` (plain
// JSON) or `\"` (JSON escaped inside a JSON string); npos when none comes before `limit`.
std::size_t findClosingQuote(std::string_view text, std::size_t from, bool escaped,
                             std::size_t limit = std::string_view::npos) {
    for (std::size_t i = text.find('"', from); i != std::string_view::npos && i < limit; i = text.find('"', i + 1)) {
        const std::size_t backslashes = backslashesBefore(text, i);
        if (escaped ? backslashes % 4 == 1 : backslashes % 2 == 0) return i;
    }
    return std::string_view::npos;
}

// "password": "x" and {\"token\":\"x\"}. Every quote is tried as the start of a key, so JSON
// escaped inside a string is seen too; keys are short, so each try looks only a little ahead.
std::string redactJSONValues(std::string_view text) {
    constexpr std::size_t kLongestKey = 64;
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    std::size_t i = text.find('"');
    while (i != std::string_view::npos) {
        std::size_t next = i + 1;
        const bool escaped = i > 0 && text[i - 1] == '\\';
        const std::size_t keyStart = i + 1;
        const std::size_t keyEnd = findClosingQuote(text, keyStart, escaped, keyStart + kLongestKey + 2);
        if (keyEnd != std::string_view::npos && keyEnd >= keyStart + (escaped ? 1 : 0)) {
            const std::string_view key = text.substr(keyStart, keyEnd - keyStart - (escaped ? 1 : 0));
            std::size_t j = keyEnd + 1;
            while (j < text.size() && isAnySpace(text[j])) ++j;
            if (j < text.size() && text[j] == ':' && isSensitiveName(key, false)) {
                ++j;
                while (j < text.size() && isAnySpace(text[j])) ++j;
                const bool opens = escaped ? (j + 1 < text.size() && text[j] == '\\' && text[j + 1] == '"')
                                           : (j < text.size() && text[j] == '"');
                const std::size_t valueStart = j + (escaped ? 2 : 1);
                const std::size_t valueEnd = opens ? findClosingQuote(text, valueStart, escaped) : std::string_view::npos;
                if (valueEnd != std::string_view::npos) {
                    const std::size_t contentEnd = valueEnd - (escaped ? 1 : 0);
                    if (contentEnd > valueStart && !isMarker(text.substr(valueStart, contentEnd - valueStart))) {
                        result.append(text.substr(copied, valueStart - copied));
                        result.append(kRedactedMarker);
                        copied = contentEnd;
                    }
                    next = valueEnd + 1;
                }
            }
        }
        i = text.find('"', next);
    }
    result.append(text.substr(copied));
    return result;
}

bool endsLink(char c) {
    return isAnySpace(c) || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`' || c == '\\';
}

std::string redactLinks(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    std::size_t found = text.find("://");
    while (found != std::string_view::npos) {
        std::size_t start = found;
        while (start > copied && isSchemeChar(text[start - 1])) --start;
        while (start < found && !isAlnumASCII(text[start])) ++start;  // a scheme starts with a letter
        std::size_t end = found + 3;
        while (end < text.size() && !endsLink(text[end])) ++end;
        if (start < found) {
            result.append(text.substr(copied, start - copied));
            result.append(redactURL(text.substr(start, end - start)));
            copied = end;
        }
        found = text.find("://", std::max(end, found + 3));
    }
    result.append(text.substr(copied));
    return result;
}

bool isNameChar(char c) { return isAlnumASCII(c) || c == '_' || c == '-' || c == '.' || c == '%'; }
bool endsValue(char c) {
    return isAnySpace(c) || c == '&' || c == '"' || c == '\'' || c == '#' || c == ',' || c == ';' || c == ')' ||
           c == '<' || c == '>' || c == '\\';
}

// token=x in forms, headers ("Credential=..., Signature=...") and text.
std::string redactNameValuePairs(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t equals = text.find('='); equals != std::string_view::npos; equals = text.find('=', equals + 1)) {
        std::size_t nameStart = equals;
        while (nameStart > copied && isNameChar(text[nameStart - 1])) --nameStart;
        if (nameStart == equals) continue;
        const bool inQuery = nameStart == 0 || text[nameStart - 1] == '?' || text[nameStart - 1] == '&';
        std::size_t valueEnd = equals + 1;
        while (valueEnd < text.size() && !endsValue(text[valueEnd])) ++valueEnd;
        const std::string_view value = text.substr(equals + 1, valueEnd - equals - 1);
        if (value.empty() || isMarker(value)) continue;
        if (!isSensitiveName(percentDecoded(text.substr(nameStart, equals - nameStart)), inQuery)) continue;
        result.append(text.substr(copied, equals + 1 - copied));
        result.append(kRedactedMarker);
        copied = valueEnd;
        equals = valueEnd == 0 ? 0 : valueEnd - 1;
    }
    result.append(text.substr(copied));
    return result;
}

}  // namespace

bool isSensitiveHeader(std::string_view name) {
    while (!name.empty() && isAnySpace(name.front())) name.remove_prefix(1);
    while (!name.empty() && isAnySpace(name.back())) name.remove_suffix(1);
    const std::string lower = lowered(name);
    return equalsAny(lower, {"authorization", "proxy-authorization", "cookie", "set-cookie", "x-amz-security-token"}) ||
           containsAny(lower, {"token", "secret", "password", "api-key", "apikey", "api_key"});
}

bool isSensitiveName(std::string_view name, bool inQuery) {
    const std::string lower = lowered(name);
    if (inQuery && lower == "code") return true;
    return equalsAny(lower, {"sig", "pwd", "passwd", "auth", "authorization", "proxy-authorization", "cookie",
                             "set-cookie"}) ||
           containsAny(lower, {"token", "password", "secret", "credential", "signature", "apikey", "api_key",
                               "api-key"});
}

std::string redactHeader(std::string_view name, std::string_view value) {
    if (!isSensitiveHeader(name) || value.empty()) return std::string(value);
    const std::string lower = lowered(name);
    if (lower == "authorization" || lower == "proxy-authorization") {
        // Keep the scheme ("Bearer", "Basic", "AWS4-HMAC-SHA256"): it tells what was sent.
        const std::size_t space = value.find(' ');
        if (space != std::string_view::npos && space > 0) {
            return std::string(value.substr(0, space + 1)) + std::string(kRedactedMarker);
        }
    }
    return std::string(kRedactedMarker);
}

std::string redactURL(std::string_view url) {
    std::string result;
    result.reserve(url.size());
    std::size_t position = 0;
    const std::size_t schemeEnd = url.find("://");
    const std::size_t firstDelimiter = url.find_first_of("/?#");
    if (schemeEnd != std::string_view::npos && schemeEnd > 0 &&
        (firstDelimiter == std::string_view::npos || firstDelimiter >= schemeEnd) &&
        std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(schemeEnd), isSchemeChar)) {
        const std::size_t authorityStart = schemeEnd + 3;
        std::size_t authorityEnd = url.find_first_of("/?#", authorityStart);
        if (authorityEnd == std::string_view::npos) authorityEnd = url.size();
        std::string_view authority = url.substr(authorityStart, authorityEnd - authorityStart);
        const std::size_t at = authority.rfind('@');
        if (at != std::string_view::npos) authority.remove_prefix(at + 1);
        result.append(url.substr(0, authorityStart));
        result.append(authority);
        position = authorityEnd;
    }
    std::size_t delimiter = url.find_first_of("?#", position);
    result.append(url.substr(position, delimiter == std::string_view::npos ? url.npos : delimiter - position));
    if (delimiter == std::string_view::npos) return result;
    if (url[delimiter] == '?') {
        const std::size_t hash = url.find('#', delimiter);
        result += '?';
        result.append(redactParameters(
            url.substr(delimiter + 1, hash == std::string_view::npos ? url.npos : hash - delimiter - 1)));
        delimiter = hash;
    }
    if (delimiter != std::string_view::npos) {
        // Sign-in callbacks may carry tokens in the fragment ("#access_token=...").
        const std::string_view fragment = url.substr(delimiter + 1);
        result += '#';
        if (fragment.find('=') != std::string_view::npos) {
            result.append(redactParameters(fragment));
        } else {
            result.append(fragment);
        }
    }
    return result;
}

std::string redactText(std::string_view text) {
    std::string result = redactHeaderLines(text);
    result = redactAuthorizationSchemes(result);
    result = redactJSONValues(result);
    result = redactLinks(result);
    return redactNameValuePairs(result);
}

}  // namespace nuvlo::runtime
