/*
 * Parses Markdown with cmark-gfm and flattens the resulting tree into runs of attributed text. The
 * entry point registers the extensions, builds the tree and hands it to a Reader, which walks it
 * in document order. Entering a container node pushes block, link or image state or raises a style
 * counter, leaving it undoes that, and each piece of text is emitted with whatever is open at that
 * moment. Enter and exit handling must stay paired, or later text would carry attributes of nodes
 * already closed. A Reader serves one document, since reading moves its text out.
 */
#include "NuvloCore/Document/MarkdownReader.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nuvlo::core {

namespace {

using Kind = PresentationIntentComponent::Kind;

// These deleters let unique_ptr own cmark objects, so they are released on the throwing paths too.
struct ParserDeleter {
    void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
struct NodeDeleter {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};
struct IteratorDeleter {
    void operator()(cmark_iter* iterator) const { cmark_iter_free(iterator); }
};

// A string_view must not be built from a null pointer, so a missing string becomes an empty view.
std::string_view textOf(const char* text) { return text == nullptr ? std::string_view() : std::string_view(text); }

// The first word of a fence's info string names the language.
std::optional<std::string> languageHint(cmark_node* node) {
    const std::string_view info = textOf(cmark_node_get_fence_info(node));
    // For "swift numbered" the end is 5 and the hint "swift"; without a blank it is npos and
    // substr keeps the whole string.
    const auto end = info.find_first_of(" \t");
    const std::string_view word = info.substr(0, end);
    if (word.empty()) return std::nullopt;
    return std::string(word);
}

class Reader {
public:
    AttributedText read(cmark_node* document) {
        std::unique_ptr<cmark_iter, IteratorDeleter> iterator(cmark_iter_new(document));
        if (!iterator) throw MarkdownError("Unable to walk the Markdown document.");
        cmark_event_type event;
        // Container nodes yield an enter and an exit event, leaf nodes such as text, breaks and
        // code blocks an enter event only.
        while ((event = cmark_iter_next(iterator.get())) != CMARK_EVENT_DONE) {
            cmark_node* node = cmark_iter_get_node(iterator.get());
            if (event == CMARK_EVENT_ENTER) {
                enter(node);
            } else {
                exit(node);
            }
        }
        return std::move(text_);
    }

private:
    void enter(cmark_node* node) {
        switch (cmark_node_get_type(node)) {
            case CMARK_NODE_DOCUMENT: break;
            case CMARK_NODE_BLOCK_QUOTE: pushBlock({.kind = Kind::blockQuote}); break;
            case CMARK_NODE_LIST:
                pushBlock({.kind = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST ? Kind::orderedList
                                                                                        : Kind::unorderedList});
                // Each list counts its own items, so an outer list resumes its count once a nested
                // list's counter is popped.
                counters_.push_back(0);
                break;
            case CMARK_NODE_ITEM: pushBlock({.kind = Kind::listItem, .ordinal = nextCount()}); break;
            case CMARK_NODE_PARAGRAPH: pushBlock({.kind = Kind::paragraph}); break;
            case CMARK_NODE_HEADING:
                pushBlock({.kind = Kind::header, .headerLevel = cmark_node_get_heading_level(node)});
                break;
            case CMARK_NODE_CODE_BLOCK:
                // A code block is a leaf without an exit event, so its block is popped right here,
                // after its text was emitted inside it.
                pushBlock({.kind = Kind::codeBlock, .languageHint = languageHint(node)});
                emit(textOf(cmark_node_get_literal(node)));
                blocks_.pop_back();
                break;
            case CMARK_NODE_HTML_BLOCK: emit(textOf(cmark_node_get_literal(node)), kBlockHTML); break;
            case CMARK_NODE_THEMATIC_BREAK: break;  // no characters, so no run
            case CMARK_NODE_TEXT: emit(textOf(cmark_node_get_literal(node))); break;
            case CMARK_NODE_SOFTBREAK: emit(" ", kSoftBreak); break;
            case CMARK_NODE_LINEBREAK: emit("\n", kLineBreak); break;
            case CMARK_NODE_CODE: emit(textOf(cmark_node_get_literal(node)), kCode); break;
            case CMARK_NODE_HTML_INLINE: emit(textOf(cmark_node_get_literal(node)), kInlineHTML); break;
            case CMARK_NODE_EMPH: ++emphasis_; break;
            case CMARK_NODE_STRONG: ++strongEmphasis_; break;
            case CMARK_NODE_LINK: links_.emplace_back(textOf(cmark_node_get_url(node))); break;
            case CMARK_NODE_IMAGE:
                // The amount written so far lets the exit tell whether the alternative text
                // produced anything.
                images_.push_back({std::string(textOf(cmark_node_get_url(node))), charactersWritten_});
                break;
            default: enterExtension(node); break;
        }
    }

    void exit(cmark_node* node) {
        switch (cmark_node_get_type(node)) {
            case CMARK_NODE_BLOCK_QUOTE:
            case CMARK_NODE_ITEM:
            case CMARK_NODE_PARAGRAPH:
            case CMARK_NODE_HEADING: blocks_.pop_back(); break;
            case CMARK_NODE_LIST:
                blocks_.pop_back();
                counters_.pop_back();
                break;
            case CMARK_NODE_EMPH: --emphasis_; break;
            case CMARK_NODE_STRONG: --strongEmphasis_; break;
            case CMARK_NODE_LINK: links_.pop_back(); break;
            case CMARK_NODE_IMAGE:
                // An image without alternative text still needs a character to carry its address.
                if (images_.back().charactersAtStart == charactersWritten_) emit("\xEF\xBF\xBC");
                // Popped last, because emit takes the placeholder's address from the top of this
                // stack.
                images_.pop_back();
                break;
            default: exitExtension(node); break;
        }
    }

    void enterExtension(cmark_node* node) {
        // Extension node types get their values at registration, so they cannot be case labels and
        // are matched by name; other types add no state.
        const std::string_view type = textOf(cmark_node_get_type_string(node));
        if (type == "table") {
            pushBlock({.kind = Kind::table, .columnCount = cmark_gfm_extensions_get_table_columns(node)});
            counters_.push_back(0);
        } else if (type == "table_header" || type == "table_row") {
            const bool header = cmark_gfm_extensions_get_table_row_is_header(node) != 0;
            // The count is taken before the row's cell counter is pushed, so it advances the
            // table's counter: the header is row 0, the next rows 1 and 2.
            pushBlock({.kind = header ? Kind::tableHeaderRow : Kind::tableRow, .row = nextCount() - 1});
            counters_.push_back(0);
        } else if (type == "table_cell") {
            pushBlock({.kind = Kind::tableCell, .column = nextCount() - 1});
        } else if (type == "strikethrough") {
            ++strikethrough_;
        }
    }

    void exitExtension(cmark_node* node) {
        // The document node's exit also arrives here and matches no branch.
        const std::string_view type = textOf(cmark_node_get_type_string(node));
        if (type == "table" || type == "table_header" || type == "table_row") {
            blocks_.pop_back();
            counters_.pop_back();
        } else if (type == "table_cell") {
            blocks_.pop_back();
        } else if (type == "strikethrough") {
            --strikethrough_;
        }
    }

    void pushBlock(PresentationIntentComponent component) {
        // For "# A" followed by "> b", the header gets 1, the quotation 2 and its paragraph 3,
        // even if a block ends up without text.
        component.identity = ++lastIdentity_;
        blocks_.push_back(std::move(component));
    }

    // Advances the innermost open counter and returns the new value, so the first item gets 1;
    // with no counter open it returns 1.
    std::int64_t nextCount() { return counters_.empty() ? 1 : ++counters_.back(); }

    void emit(std::string_view characters, std::uint32_t extraIntent = 0) {
        // Empty text makes no run, so an image whose description writes nothing is still
        // recognised as such on exit.
        if (characters.empty()) return;
        TextAttributes attributes;
        if (!blocks_.empty()) {
            PresentationIntent intent;
            // The stack is outermost first and the intent innermost first, hence the reversed
            // copy. At top level, as for an HTML block, no intent is set.
            intent.components.assign(blocks_.rbegin(), blocks_.rend());
            attributes.presentationIntent = std::move(intent);
        }
        std::uint32_t intent = extraIntent;
        if (emphasis_ > 0) intent |= kEmphasized;
        if (strongEmphasis_ > 0) intent |= kStronglyEmphasized;
        if (strikethrough_ > 0) intent |= kStrikethrough;
        if (intent != 0) attributes.inlinePresentationIntent = intent;
        // Only the innermost link and image apply; outer ones come back when the inner one is
        // popped.
        if (!links_.empty()) attributes.link = links_.back();
        if (!images_.empty()) attributes.imageURL = images_.back().url;
        text_.append(characters, attributes);
        // Counts bytes, not characters; that is enough because the total is only compared for
        // equality.
        charactersWritten_ += characters.size();
    }

    struct OpenImage {
        std::string url;
        std::size_t charactersAtStart = 0;
    };

    AttributedText text_;
    std::vector<PresentationIntentComponent> blocks_;  // outermost first
    std::vector<std::int64_t> counters_;               // items of open lists, rows and cells of open tables
    std::vector<std::string> links_;
    std::vector<OpenImage> images_;
    // Depths rather than flags: in nested emphasis, leaving the inner run must not end the outer
    // one.
    int emphasis_ = 0;
    int strongEmphasis_ = 0;
    int strikethrough_ = 0;
    std::int64_t lastIdentity_ = 0;
    std::size_t charactersWritten_ = 0;
};

}  // namespace

AttributedText attributedTextFromMarkdown(std::string_view markdown) {
    static std::once_flag registered;
    // Registration changes global cmark state and must precede the lookup by name below; call_once
    // keeps concurrent first calls from racing.
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });

    std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(CMARK_OPT_DEFAULT | CMARK_OPT_VALIDATE_UTF8));
    if (!parser) throw MarkdownError("Unable to create a Markdown parser.");
    // Extensions must be attached before any text is fed. One that is not found is skipped, and
    // its syntax then stays ordinary text.
    for (const char* name : {"table", "strikethrough"}) {
        if (auto* extension = cmark_find_syntax_extension(name)) {
            cmark_parser_attach_syntax_extension(parser.get(), extension);
        }
    }
    // The length is passed along, so the view need not end in a null character.
    cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
    std::unique_ptr<cmark_node, NodeDeleter> document(cmark_parser_finish(parser.get()));
    if (!document) throw MarkdownError("Unable to parse the Markdown text.");
    // The tree must outlive the walk; the reader's iterator is gone before the document is freed.
    return Reader().read(document.get());
}

}  // namespace nuvlo::core
