/*
 * Reads HTML in one forward pass and hands tokens to a sink. Tokenizer::run() gathers text in
 * text_ and leaves each '<' to tagOpen(), which picks the reader for a tag, a comment or a
 * declaration. These share pos_, and each leaves it just after what it consumed. emit() flushes
 * the gathered text before a tag, which keeps tokens in document order. Comments and declarations
 * yield no token, so "a<!--x-->b" arrives as the single text "ab".
 */
#include "NuvloEditor/WebContent/HTMLTokenizer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_set>

namespace nuvlo::editor {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Changes ASCII letters only, whatever the locale, so the bytes of multi-byte UTF-8 characters
// pass through unaltered.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Needs `at` to be no greater than text.size(); otherwise the unsigned subtraction would wrap and
// the length check would pass.
bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
    if (text.size() - at < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower(text[at + i]) != lower(prefix[i])) return false;
    }
    return true;
}

// Appends one code point as one to four UTF-8 bytes. For example 0xA9 takes the second branch:
// 0xC0 | 2 and 0x80 | 0x29 give the bytes C2 A9.
void appendUTF8(std::string& out, std::uint32_t code) {
    // Zero, surrogates and values past the last code point have no place in the output, so they
    // become the replacement character U+FFFD.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

struct NamedReference {
    std::string_view name;
    std::uint32_t code;
    bool legacy;  // recognised without its semicolon outside attributes
};
// No name here is the beginning of another, so the order of the table does not affect which one
// decodeReference() matches.
constexpr std::array kNamedReferences{
    NamedReference{"amp", '&', true},    NamedReference{"lt", '<', true},      NamedReference{"gt", '>', true},
    NamedReference{"quot", '"', true},   NamedReference{"apos", '\'', false},  NamedReference{"nbsp", 0xA0, true},
    NamedReference{"copy", 0xA9, true},  NamedReference{"reg", 0xAE, true},    NamedReference{"hellip", 0x2026, false},
    NamedReference{"mdash", 0x2014, false}, NamedReference{"ndash", 0x2013, false},
};

// Decodes the character reference at `html[at]` (an '&'); appends the result and returns the
// index after it. A '&' that starts no reference is kept as it is.
std::size_t decodeReference(std::string_view html, std::size_t at, bool inAttribute, std::string& out) {
    std::size_t i = at + 1;
    if (i < html.size() && html[i] == '#') {
        ++i;
        const bool hex = i < html.size() && (html[i] == 'x' || html[i] == 'X');
        if (hex) ++i;
        const std::size_t digitsStart = i;
        std::uint32_t code = 0;
        while (i < html.size() && (hex ? isHexDigit(html[i]) : isDigit(html[i]))) {
            const char c = lower(html[i]);
            const std::uint32_t digit = isDigit(c) ? static_cast<std::uint32_t>(c - '0') : static_cast<std::uint32_t>(c - 'a' + 10);
            // Capped one past the last code point, so a long run of digits cannot overflow: the
            // largest step, 0x110000 * 16 + 15, still fits in 32 bits. appendUTF8() then turns the
            // capped value into U+FFFD.
            code = std::min<std::uint32_t>(code * (hex ? 16 : 10) + digit, 0x110000);
            ++i;
        }
        // No digits, as in "&#x;": only the '&' is consumed here, and the caller reads "#x;" as
        // ordinary characters.
        if (i == digitsStart) {
            out += '&';
            return at + 1;
        }
        // The semicolon is optional for numeric references: "&#65 b" gives "A b".
        if (i < html.size() && html[i] == ';') ++i;
        appendUTF8(out, code);
        return i;
    }
    for (const auto& reference : kNamedReferences) {
        // Names match with their exact case. `i` may equal the size of the input when '&' is the
        // last character; compare() allows that and finds no match.
        if (html.compare(i, reference.name.size(), reference.name) != 0) continue;
        const std::size_t end = i + reference.name.size();
        if (end < html.size() && html[end] == ';') {
            appendUTF8(out, reference.code);
            return end + 1;
        }
        // Without the semicolon only outside attributes, and never before '=' or a letter.
        const bool followedByName = end < html.size() && (isAlpha(html[end]) || isDigit(html[end]) || html[end] == '=');
        if (reference.legacy && !inAttribute && !followedByName) {
            appendUTF8(out, reference.code);
            return end;
        }
    }
    out += '&';
    return at + 1;
}

enum class TextMode { rawText, escapableRawText };

// Elements whose content is text up to their end tag.
bool rawTextMode(std::string_view name, TextMode& mode) {
    static constexpr std::string_view raw[] = {"script", "style", "xmp", "iframe", "noembed", "noframes", "noscript"};
    if (std::find(std::begin(raw), std::end(raw), name) != std::end(raw)) {
        mode = TextMode::rawText;
        return true;
    }
    if (name == "title" || name == "textarea") {
        mode = TextMode::escapableRawText;
        return true;
    }
    return false;
}

class Tokenizer {
public:
    // Keeps a view of the input and a reference to the sink, so both must outlive run();
    // tokenizeHTML() finishes before it returns, which ensures that.
    Tokenizer(std::string_view html, const std::function<void(const HTMLToken&)>& sink) : html_(html), sink_(sink) {}

    void run() {
        while (pos_ < html_.size()) {
            const char c = html_[pos_];
            if (c == '<') {
                tagOpen();
            } else if (c == '&') {
                pos_ = decodeReference(html_, pos_, false, text_);
            } else {
                text_ += c;
                ++pos_;
            }
        }
        flushText();
    }

private:
    void flushText() {
        if (text_.empty()) return;
        HTMLToken token;
        token.text = std::move(text_);
        // A moved-from string has an unspecified value, so it is cleared before text is gathered
        // again.
        text_.clear();
        sink_(token);
    }

    void emit(HTMLToken& token) {
        flushText();
        sink_(token);
    }

    // Decides from the character after '<'. Where that starts no markup, as in "a < b", the '<' is
    // kept as text and reading goes on at the next character.
    void tagOpen() {
        const std::size_t next = pos_ + 1;
        if (next >= html_.size()) {
            text_ += '<';
            ++pos_;
            return;
        }
        const char c = html_[next];
        if (c == '!') {
            pos_ = next + 1;
            markupDeclaration();
        } else if (c == '/') {
            endTagOpen();
        } else if (isAlpha(c)) {
            pos_ = next;
            tag(HTMLToken::Kind::startTag);
        } else if (c == '?') {
            pos_ = next;
            bogusComment();
        } else {
            text_ += '<';
            ++pos_;
        }
    }

    void endTagOpen() {
        const std::size_t next = pos_ + 2;
        if (next >= html_.size()) {
            text_ += "</";
            pos_ = html_.size();
        } else if (isAlpha(html_[next])) {
            pos_ = next;
            tag(HTMLToken::Kind::endTag);
        } else if (html_[next] == '>') {
            // "</>" vanishes without a token, and the text on either side of it stays one run.
            pos_ = next + 1;
        } else {
            pos_ = next;
            bogusComment();
        }
    }

    void markupDeclaration() {
        if (html_.compare(pos_, 2, "--") == 0) {
            pos_ += 2;
            comment();
        } else {
            // Doctypes, CDATA outside foreign content and anything else end at the next '>'.
            bogusComment();
        }
    }

    void comment() {
        // "<!-->" and "<!--->" close at once.
        if (pos_ < html_.size() && html_[pos_] == '>') {
            ++pos_;
            return;
        }
        if (html_.compare(pos_, 2, "->") == 0) {
            pos_ += 2;
            return;
        }
        // Either "-->" or "--!>" ends the comment. If neither comes, the comment takes the rest of
        // the input.
        for (std::size_t i = pos_; i < html_.size(); ++i) {
            if (html_.compare(i, 3, "-->") == 0) {
                pos_ = i + 3;
                return;
            }
            if (html_.compare(i, 4, "--!>") == 0) {
                pos_ = i + 4;
                return;
            }
        }
        pos_ = html_.size();
    }

    void bogusComment() {
        const std::size_t end = html_.find('>', pos_);
        pos_ = end == std::string_view::npos ? html_.size() : end + 1;
    }

    bool atEnd() const { return pos_ >= html_.size(); }

    // Reads a tag from the first letter of its name, with pos_ already past "<" or "</".
    // Attributes of an end tag are parsed, so that a '>' inside quotes does not end the tag, and
    // then dropped. After a start tag whose content is raw text it goes straight on to rawText().
    void tag(HTMLToken::Kind kind) {
        HTMLToken token;
        token.kind = kind;
        // The names a tag already has: looked up in a set once there are more than a few, so that
        // a tag with very many attributes costs their length, not its square. Past kMaxAttributes
        // the rest are read over and dropped: no page's facts sit behind a thousand attributes,
        // and a hostile one's hundred thousand then take neither memory nor lookups.
        constexpr std::size_t kScannedAttributes = 8;
        std::unordered_set<std::string> seen;
        const auto isNew = [&](const std::string& name) {
            if (token.attributes.size() < kScannedAttributes) return token.attribute(name) == nullptr;
            // On reaching the ninth distinct name the set is filled from the eight already kept;
            // from then on it grows together with token.attributes.
            if (seen.empty()) {
                for (const auto& [known, value] : token.attributes) seen.insert(known);
            }
            // This also records the name, so a true result must be followed by storing the
            // attribute, as the caller does.
            return seen.insert(name).second;
        };
        while (!atEnd() && !isSpace(html_[pos_]) && html_[pos_] != '/' && html_[pos_] != '>') token.name += lower(html_[pos_++]);
        // Attributes; an unfinished tag at the end of the input is dropped, as the standard says.
        for (;;) {
            while (!atEnd() && (isSpace(html_[pos_]) || html_[pos_] == '/')) ++pos_;
            // Returning without emit() drops only the tag; text gathered before it is still in
            // text_ and goes out with the flush at the end of run().
            if (atEnd()) return;
            if (html_[pos_] == '>') {
                // A '/' was skipped like a space above, so "<script/>" is an ordinary start tag
                // and its raw text still begins here.
                ++pos_;
                break;
            }
            // Taking one character unconditionally guarantees progress: for "<a =x>" the name is
            // "=x" and the value is empty.
            std::string name(1, lower(html_[pos_++]));  // a leading '=' belongs to the name
            while (!atEnd() && !isSpace(html_[pos_]) && html_[pos_] != '/' && html_[pos_] != '>' && html_[pos_] != '=') {
                name += lower(html_[pos_++]);
            }
            while (!atEnd() && isSpace(html_[pos_])) ++pos_;
            // Stays empty for an attribute without '=', so "<input disabled>" yields "disabled"
            // with an empty value.
            std::string value;
            if (!atEnd() && html_[pos_] == '=') {
                ++pos_;
                while (!atEnd() && isSpace(html_[pos_])) ++pos_;
                if (atEnd()) return;
                if (html_[pos_] == '"' || html_[pos_] == '\'') {
                    const char quote = html_[pos_++];
                    while (!atEnd() && html_[pos_] != quote) {
                        if (html_[pos_] == '&') {
                            pos_ = decodeReference(html_, pos_, true, value);
                        } else {
                            value += html_[pos_++];
                        }
                    }
                    if (atEnd()) return;
                    ++pos_;
                } else {
                    // An unquoted value ends only at a space or '>', so in "<a href=/x/y>" the
                    // slashes belong to the value.
                    while (!atEnd() && !isSpace(html_[pos_]) && html_[pos_] != '>') {
                        if (html_[pos_] == '&') {
                            pos_ = decodeReference(html_, pos_, true, value);
                        } else {
                            value += html_[pos_++];
                        }
                    }
                }
            }
            // isNew() comes last because it may add to the set: past the cap it is not called, so
            // the set stops growing too.
            if (kind == HTMLToken::Kind::startTag && token.attributes.size() < kMaxAttributes && isNew(name)) {
                token.attributes.emplace_back(std::move(name), std::move(value));
            }
        }
        emit(token);
        TextMode mode{};
        if (kind == HTMLToken::Kind::startTag && rawTextMode(token.name, mode)) rawText(token.name, mode);
    }

    // The text up to "</name" followed by a space, '/' or '>'; then the end tag itself.
    void rawText(const std::string& name, TextMode mode) {
        // Looks for the matching end tag only, so for a script the "</b>" in "x</b>y</script>"
        // stays part of the text, as would "</scripts>", where the name is followed by another
        // letter.
        std::size_t end = pos_;
        for (;;) {
            end = html_.find("</", end);
            if (end == std::string_view::npos) {
                end = html_.size();
                break;
            }
            const std::size_t after = end + 2 + name.size();
            if (startsWithNoCase(html_, end + 2, name) &&
                (after >= html_.size() || isSpace(html_[after]) || html_[after] == '/' || html_[after] == '>')) {
                break;
            }
            end += 2;
        }
        const std::string_view content = html_.substr(pos_, end - pos_);
        if (mode == TextMode::escapableRawText) {
            for (std::size_t i = 0; i < content.size();) {
                if (content[i] == '&') {
                    // Decoding works on `content` rather than html_, so a reference cannot reach
                    // into the end tag: in "<title>A&amp</title>" it ends with the content and
                    // gives "A&".
                    i = decodeReference(content, i, false, text_);
                } else {
                    text_ += content[i++];
                }
            }
        } else {
            text_ += content;
        }
        pos_ = end;
        if (atEnd()) {
            flushText();
            return;
        }
        flushText();
        // Placed on the name after "</", where tag() expects to start. An end tag never enters raw
        // text, so the two methods do not call each other any deeper.
        pos_ = end + 2;
        tag(HTMLToken::Kind::endTag);
    }

    std::string_view html_;
    const std::function<void(const HTMLToken&)>& sink_;
    std::size_t pos_ = 0;
    std::string text_;
};

}  // namespace

const std::string* HTMLToken::attribute(std::string_view attributeName) const {
    for (const auto& [name, value] : attributes) {
        if (name == attributeName) return &value;
    }
    return nullptr;
}

void tokenizeHTML(std::string_view html, const std::function<void(const HTMLToken&)>& sink) { Tokenizer(html, sink).run(); }

}  // namespace nuvlo::editor
