#include "NuvloRuntime/Redaction.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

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

// --- the names whose values are secrets -------------------------------------------------------

constexpr unsigned placeBit(NamePlace place) { return 1u << static_cast<unsigned>(place); }
constexpr unsigned kEverywhere = placeBit(NamePlace::header) | placeBit(NamePlace::query) |
                                 placeBit(NamePlace::json) | placeBit(NamePlace::text);
// Not as a header: a header of that name is harmless or not a thing.
constexpr unsigned kNames = placeBit(NamePlace::query) | placeBit(NamePlace::json) | placeBit(NamePlace::text);

struct SecretName {
    std::string_view name;  // lower case, without "-" and "_"
    bool part;              // also as part of a longer name ("refreshToken", "X-Api-Key")
    unsigned places;        // where the name counts
    unsigned textOnlyPlaces = 0;  // where only a string value under it is a secret
};

// The one list. Each entry stands for what this system's own payloads, links and headers carry:
// bearer, refresh, session and device tokens, passwords, the analytics write key, sign-up and
// sign-in codes, the object storage's access key, secret key and signatures.
constexpr std::array kSecretNames{
    SecretName{"token", true, kEverywhere},
    SecretName{"secret", true, kEverywhere},
    SecretName{"password", true, kEverywhere},
    SecretName{"apikey", true, kEverywhere},
    SecretName{"writekey", true, kEverywhere},
    SecretName{"authorization", false, kEverywhere},
    SecretName{"proxyauthorization", false, kEverywhere},
    SecretName{"cookie", false, kEverywhere},
    SecretName{"setcookie", false, kEverywhere},
    SecretName{"credential", true, kNames},
    SecretName{"signature", true, kNames},
    SecretName{"accesskeyid", true, kNames},
    SecretName{"sig", false, kNames},
    SecretName{"pwd", false, kNames},
    SecretName{"passwd", false, kNames},
    SecretName{"auth", false, kNames},
    SecretName{"otp", false, kNames},
    SecretName{"verifycode", false, kNames},
    SecretName{"verificationcode", false, kNames},
    SecretName{"otpcode", false, kNames},
    SecretName{"authcode", false, kNames},
    SecretName{"authorizationcode", false, kNames},
    SecretName{"signupcode", false, kNames},
    SecretName{"signincode", false, kNames},
    SecretName{"logincode", false, kNames},
    SecretName{"passcode", true, kNames},
    SecretName{"code", false, placeBit(NamePlace::query) | placeBit(NamePlace::json), placeBit(NamePlace::json)},
};

// The name as the table spells it.
std::string tableForm(std::string_view name) {
    std::string result;
    result.reserve(name.size());
    for (const char c : name) {
        if (c != '-' && c != '_') result += lowerASCII(c);
    }
    return result;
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
            secrecyOf(percentDecoded(pair.substr(0, equals)), NamePlace::query) != Secrecy::none) {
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

// JSON appears in log text as it is (`"key"`), escaped inside another JSON string (`\"key\"`),
// or as a script's dump of a dictionary (`'key'`); a double quote of the first two forms is told
// by the backslashes before it.
enum class QuoteForm { plain, escaped, single };

char quoteChar(QuoteForm form) { return form == QuoteForm::single ? '\'' : '"'; }

std::optional<QuoteForm> quoteForm(std::string_view text, std::size_t quote) {
    const std::size_t backslashes = backslashesBefore(text, quote);
    if (text[quote] == '\'') return backslashes % 2 == 0 ? std::optional(QuoteForm::single) : std::nullopt;
    if (backslashes % 2 == 0) return QuoteForm::plain;
    if (backslashes % 4 == 1) return QuoteForm::escaped;
    return std::nullopt;
}

// An HTTP status: three digits from 100 to 599.
bool isStatusNumber(std::string_view bare) {
    return bare.size() == 3 && bare[0] >= '1' && bare[0] <= '5' && std::all_of(bare.begin(), bare.end(), [](char c) {
               return c >= '0' && c <= '9';
           });
}

// A single-quoted key is looked for only this far back: an apostrophe in prose is no key.
constexpr std::size_t kSingleQuotedKeyLimit = 128;

// The JSON passes of redactText. Every search either moves forward past what it read or is
// remembered to have failed, so a text is read a bounded number of times whatever it holds.
class JSONValueRedactor {
public:
    explicit JSONValueRedactor(std::string_view text) : text_(text) { result_.reserve(text.size()); }

    std::string run() {
        std::size_t at = text_.find_first_of(":[");
        while (at != std::string_view::npos) {
            std::size_t next = at + 1;
            if (text_[at] == ':') {
                if (const auto key = keyBefore(at)) next = redactValue(at + 1, key->form, key->secrecy);
            } else if (const auto pair = pairKeyAfter(at + 1)) {
                next = redactValue(pair->valueSearchStart, pair->form, pair->secrecy);
            }
            at = text_.find_first_of(":[", std::max(next, at + 1));
        }
        result_.append(text_.substr(copied_));
        return std::move(result_);
    }

private:
    struct Key {
        QuoteForm form;
        Secrecy secrecy;
        std::size_t valueSearchStart = 0;
    };

    std::size_t contentEnd(std::size_t closingQuote, QuoteForm form) const {
        return closingQuote - (form == QuoteForm::escaped ? 1 : 0);
    }

    // The closing quote of a string whose content starts at `from`; npos when there is none.
    std::size_t closingQuote(std::size_t from, QuoteForm form) {
        std::size_t& unclosedFrom = unclosedFrom_[static_cast<std::size_t>(form)];
        if (from >= unclosedFrom) return std::string_view::npos;
        const char quote = quoteChar(form);
        for (std::size_t i = text_.find(quote, from); i != std::string_view::npos; i = text_.find(quote, i + 1)) {
            if (quoteForm(text_, i) == form && (form != QuoteForm::escaped || i > from)) return i;
        }
        unclosedFrom = from;
        return std::string_view::npos;
    }

    // `"key" :` before the colon at `colon`.
    std::optional<Key> keyBefore(std::size_t colon) const {
        std::size_t end = colon;
        while (end > 0 && isAnySpace(text_[end - 1])) --end;
        if (end == 0 || (text_[end - 1] != '"' && text_[end - 1] != '\'')) return std::nullopt;
        const std::size_t close = end - 1;
        const auto form = quoteForm(text_, close);
        if (!form) return std::nullopt;
        const std::size_t keyEnd = contentEnd(close, *form);
        const char quote = quoteChar(*form);
        for (std::size_t open = text_.rfind(quote, keyEnd == 0 ? 0 : keyEnd - 1);
             open != std::string_view::npos && open < keyEnd; open = open == 0 ? std::string_view::npos : text_.rfind(quote, open - 1)) {
            if (*form == QuoteForm::single && keyEnd - open > kSingleQuotedKeyLimit) return std::nullopt;
            if (quoteForm(text_, open) != form) continue;
            return Key{*form, secrecyOf(decodedKey(text_.substr(open + 1, keyEnd - open - 1), *form), NamePlace::json)};
        }
        return std::nullopt;
    }

    // `"name", ` right after a `[`: a name-value pair written as a two-element array.
    std::optional<Key> pairKeyAfter(std::size_t from) {
        std::size_t i = from;
        while (i < text_.size() && isAnySpace(text_[i])) ++i;
        std::optional<QuoteForm> form;
        if (i < text_.size() && text_[i] == '"') {
            form = QuoteForm::plain;
        } else if (i + 1 < text_.size() && text_[i] == '\\' && text_[i + 1] == '"') {
            form = QuoteForm::escaped;
            ++i;
        }
        if (!form || quoteForm(text_, i) != form) return std::nullopt;
        const std::size_t close = closingQuote(i + 1, *form);
        if (close == std::string_view::npos) return std::nullopt;
        std::size_t j = close + 1;
        while (j < text_.size() && isAnySpace(text_[j])) ++j;
        if (j >= text_.size() || text_[j] != ',') return std::nullopt;
        const Secrecy secrecy = secrecyOf(decodedKey(text_.substr(i + 1, contentEnd(close, *form) - i - 1), *form), NamePlace::json);
        return Key{*form, secrecy, j + 1};
    }

    // Redacts the value that follows `from` when the key's value is a secret: whatever its shape
    // (a string, a number, an array or an object), or only a string for a key of text values;
    // returns where the search for the next key goes on.
    std::size_t redactValue(std::size_t from, QuoteForm form, Secrecy secrecy) {
        if (secrecy == Secrecy::none) return from;
        std::size_t j = from;
        while (j < text_.size() && isAnySpace(text_[j])) ++j;
        if (secrecy == Secrecy::whole && j < text_.size() && (text_[j] == '[' || text_[j] == '{')) {
            const std::size_t end = bracketedEnd(j, form);
            replace(j, end);
            return end;
        }
        // A dictionary dump quotes a string with whichever quote it does not hold.
        if (form != QuoteForm::escaped && j < text_.size() && (text_[j] == '"' || text_[j] == '\'')) {
            form = text_[j] == '"' ? QuoteForm::plain : QuoteForm::single;
        }
        const bool opens = form == QuoteForm::escaped ? (j + 1 < text_.size() && text_[j] == '\\' && text_[j + 1] == '"')
                                                      : (j < text_.size() && text_[j] == quoteChar(form));
        if (opens) {
            const std::size_t valueStart = j + (form == QuoteForm::escaped ? 2 : 1);
            const std::size_t close = closingQuote(valueStart, form);
            // A string cut short (a capped log line) is a secret up to the end of the text.
            const std::size_t valueEnd = close == std::string_view::npos ? text_.size() : contentEnd(close, form);
            replace(valueStart, valueEnd);
            return close == std::string_view::npos ? text_.size() : close + 1;
        }
        std::size_t end = j;
        while (end < text_.size() && (isAlnumASCII(text_[end]) || text_[end] == '-' || text_[end] == '+' || text_[end] == '.')) {
            ++end;
        }
        const std::string_view bare = text_.substr(j, end - j);
        // Under a key of text values a number is a status ({"code":404}) only when it reads as one;
        // a sign-in code sent as a number ({"code":654321}) is still the secret.
        if (secrecy == Secrecy::textValues && (bare.empty() || isStatusNumber(bare))) return j;
        // Numbers are secrets too ({"token": 12345678}); the JSON literals say nothing.
        if (!bare.empty() && bare != "null" && bare != "true" && bare != "false") replace(j, end);
        return end;
    }

    // Just past the bracket that closes the one at `open`, strings of the key's form skipped; the
    // end of the text when it never closes (a capped line: a secret to the end).
    std::size_t bracketedEnd(std::size_t open, QuoteForm form) const {
        std::size_t depth = 0;
        char inString = 0;
        for (std::size_t i = open; i < text_.size(); ++i) {
            const char c = text_[i];
            const bool quote = c == '"' || (c == '\'' && form == QuoteForm::single);
            // In a dictionary dump both quotes delimit strings, each unescaped.
            const QuoteForm quoteIs = c == '\'' ? QuoteForm::single : form == QuoteForm::single ? QuoteForm::plain : form;
            if (inString != 0) {
                if (c == inString && quoteForm(text_, i) == quoteIs) inString = 0;
            } else if (quote && quoteForm(text_, i) == quoteIs) {
                inString = c;
            } else if (c == '[' || c == '{') {
                ++depth;
            } else if ((c == ']' || c == '}') && --depth == 0) {
                return i + 1;
            }
        }
        return text_.size();
    }

    void replace(std::size_t start, std::size_t end) {
        if (end <= start || start < copied_ || isMarker(text_.substr(start, end - start))) return;
        result_.append(text_.substr(copied_, start - copied_));
        result_.append(kRedactedMarker);
        copied_ = end;
    }

    // A key as the JSON reader sees it: escapes resolved ("\u0074oken" is "token"), after
    // removing the outer level of escaping of JSON inside a string.
    static std::string decodedKey(std::string_view raw, QuoteForm form) {
        std::string unwrapped;
        if (form == QuoteForm::escaped) {
            unwrapped.reserve(raw.size());
            for (std::size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] == '\\' && i + 1 < raw.size() && (raw[i + 1] == '\\' || raw[i + 1] == '"')) ++i;
                unwrapped += raw[i];
            }
            raw = unwrapped;
        }
        std::string key;
        key.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '\\' || i + 1 >= raw.size()) {
                key += raw[i];
                continue;
            }
            const char escape = raw[++i];
            if (escape == 'u' && i + 4 < raw.size()) {
                int point = 0;
                bool valid = true;
                for (std::size_t k = 1; k <= 4; ++k) {
                    const int digit = hexDigit(raw[i + k]);
                    valid = valid && digit >= 0;
                    point = point * 16 + std::max(digit, 0);
                }
                if (valid) {
                    // Only ASCII matters for the names looked for.
                    key += point < 0x80 ? static_cast<char>(point) : '?';
                    i += 4;
                    continue;
                }
            }
            key += escape;
        }
        return key;
    }

    std::string_view text_;
    std::string result_;
    std::size_t copied_ = 0;
    std::array<std::size_t, 3> unclosedFrom_{std::string_view::npos, std::string_view::npos, std::string_view::npos};
};

// "password": "x", {\"token\":\"x\"}, {"pin": 1234} and ["token", "x"].
std::string redactJSONValues(std::string_view text) { return JSONValueRedactor(text).run(); }

bool isBase64URLChar(char c) { return isAlnumASCII(c) || c == '-' || c == '_'; }

// How many base64url characters start at `at`.
std::size_t base64URLRun(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && isBase64URLChar(text[end])) ++end;
    return end - at;
}

// A JSON Web Token wherever it stands: "eyJ" (a JSON object's "{\"" in base64url), then claims
// after a dot and an optional signature after another. It is a bearer credential even bare.
std::string redactWebTokens(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    std::size_t found = text.find("eyJ");
    while (found != std::string_view::npos) {
        std::size_t next = found + 3;
        const bool boundary = found == 0 || (!isBase64URLChar(text[found - 1]) && text[found - 1] != '.');
        const std::size_t headerEnd = found + base64URLRun(text, found);
        if (boundary && headerEnd - found >= 5 && headerEnd < text.size() && text[headerEnd] == '.') {
            const std::size_t claimsLength = base64URLRun(text, headerEnd + 1);
            std::size_t end = headerEnd + 1 + claimsLength;
            if (end < text.size() && text[end] == '.') end += 1 + base64URLRun(text, end + 1);
            if (claimsLength >= 2) {
                result.append(text.substr(copied, found - copied));
                result.append(kRedactedMarker);
                copied = end;
            }
            next = std::max(next, end);
        } else {
            next = std::max(next, headerEnd);
        }
        found = text.find("eyJ", next);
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
    std::size_t scannedValueEnd = 0;
    for (std::size_t equals = text.find('='); equals != std::string_view::npos; equals = text.find('=', equals + 1)) {
        std::size_t nameStart = equals;
        while (nameStart > copied && isNameChar(text[nameStart - 1])) --nameStart;
        if (nameStart == equals) continue;
        const bool inQuery = nameStart == 0 || text[nameStart - 1] == '?' || text[nameStart - 1] == '&';
        // "a=a=a=..." is one value holding every later "=": its end is found once, not once per "=".
        if (equals + 1 > scannedValueEnd) {
            scannedValueEnd = equals + 1;
            while (scannedValueEnd < text.size() && !endsValue(text[scannedValueEnd])) ++scannedValueEnd;
        }
        const std::size_t valueEnd = scannedValueEnd;
        const std::string_view value = text.substr(equals + 1, valueEnd - equals - 1);
        if (value.empty() || isMarker(value)) continue;
        const NamePlace place = inQuery ? NamePlace::query : NamePlace::text;
        if (secrecyOf(percentDecoded(text.substr(nameStart, equals - nameStart)), place) == Secrecy::none) continue;
        result.append(text.substr(copied, equals + 1 - copied));
        result.append(kRedactedMarker);
        copied = valueEnd;
        equals = valueEnd == 0 ? 0 : valueEnd - 1;
    }
    result.append(text.substr(copied));
    return result;
}

bool isKeyChar(char c) { return isAlnumASCII(c) || c == '_' || c == '-'; }
bool isPlainValueChar(char c) { return isToken68Char(c) || c == '~' || c == '%' || c == '@' || c == '!' || c == '*'; }

// "otp: S37" and "password:hunter2" in prose and in dumps of unquoted keys (YAML, debug
// descriptions). A quoted key is the JSON pass's; a header line's value the header pass's. Only
// one word after the colon goes: the rest of the line may be the message.
std::string redactNameColonPairs(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', colon + 1)) {
        std::size_t nameStart = colon;
        while (nameStart > copied && isKeyChar(text[nameStart - 1])) --nameStart;
        if (nameStart == colon || (nameStart > 0 && (text[nameStart - 1] == '"' || text[nameStart - 1] == '\\' ||
                                                     text[nameStart - 1] == '\'' || isKeyChar(text[nameStart - 1])))) {
            continue;
        }
        std::size_t valueStart = colon + 1;
        while (valueStart < text.size() && isSpace(text[valueStart])) ++valueStart;
        std::size_t valueEnd = valueStart;
        while (valueEnd < text.size() && isPlainValueChar(text[valueEnd])) ++valueEnd;
        const std::string_view value = text.substr(valueStart, valueEnd - valueStart);
        if (value.empty() || isMarker(text.substr(valueStart)) || text.substr(valueStart, 2) == "//") continue;
        // "Authorization: Bearer <redacted>": the scheme pass already hid the credential.
        if (valueEnd < text.size() && isSpace(text[valueEnd]) && isMarker(text.substr(valueEnd + 1))) continue;
        if (secrecyOf(text.substr(nameStart, colon - nameStart), NamePlace::text) != Secrecy::whole) continue;
        result.append(text.substr(copied, valueStart - copied));
        result.append(kRedactedMarker);
        copied = valueEnd;
        colon = valueEnd == 0 ? 0 : valueEnd - 1;
    }
    result.append(text.substr(copied));
    return result;
}

}  // namespace

Secrecy secrecyOf(std::string_view name, NamePlace place) {
    const std::string key = tableForm(name);
    for (const SecretName& entry : kSecretNames) {
        if ((entry.places & placeBit(place)) == 0) continue;
        if (entry.part ? key.find(entry.name) == std::string::npos : key != entry.name) continue;
        return (entry.textOnlyPlaces & placeBit(place)) != 0 ? Secrecy::textValues : Secrecy::whole;
    }
    return Secrecy::none;
}

bool isSensitiveHeader(std::string_view name) {
    while (!name.empty() && isAnySpace(name.front())) name.remove_prefix(1);
    while (!name.empty() && isAnySpace(name.back())) name.remove_suffix(1);
    return secrecyOf(name, NamePlace::header) != Secrecy::none;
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
    std::string result = redactWebTokens(text);
    result = redactHeaderLines(result);
    result = redactAuthorizationSchemes(result);
    result = redactJSONValues(result);
    result = redactLinks(result);
    result = redactNameColonPairs(result);
    return redactNameValuePairs(result);
}

namespace {

// Where a cut to `limit` bytes ends: before a UTF-8 sequence, never inside one.
std::size_t cutPoint(std::string_view text, std::size_t limit) {
    std::size_t keep = limit;
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
    return keep;
}

std::string cutNote(std::size_t cut) { return " [" + std::to_string(cut) + " bytes cut]"; }

}  // namespace

std::string cutText(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    const std::size_t keep = cutPoint(text, limit);
    return std::string(text.substr(0, keep)) + cutNote(text.size() - keep);
}

std::string redactForLog(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return redactText(text);
    const std::size_t keep = cutPoint(text, limit);
    return redactText(text.substr(0, keep)) + cutNote(text.size() - keep);
}

}  // namespace nuvlo::runtime
