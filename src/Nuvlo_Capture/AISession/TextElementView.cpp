#include "Nuvlo_Capture/AISession/TextElementView.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <QFont>

#include <cctype>

#include <memory>
#include <mutex>
#include <string_view>

#include "NuvloEditor/LinkOpening.h"
#include "OrvaneUI/Style/KitColors.h"

namespace nuvlo::capture {

namespace {

struct ParserDeleter {
    void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
struct NodeDeleter {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    std::string result;
    std::size_t start = 0;
    while (true) {
        const std::size_t found = text.find(from, start);
        if (found == std::string::npos) break;
        result.append(text, start, found - start).append(to);
        start = found + from.size();
    }
    result.append(text, start, std::string::npos);
    return result;
}

// Escaped for rich text, with runs of spaces kept: rich text collapses them, and the assistant's
// replies line things up with them. The first space of a run stays breakable.
QString keptSpaces(const QString& escapedText) {
    QString result;
    result.reserve(escapedText.size());
    for (qsizetype i = 0; i < escapedText.size(); ++i) {
        const bool afterSpace = i > 0 && escapedText[i - 1] == QLatin1Char(' ');
        if (escapedText[i] == QLatin1Char(' ') && afterSpace) {
            result += QStringLiteral("&nbsp;");
        } else {
            result += escapedText[i];
        }
    }
    return result;
}

QString escaped(const QString& text) { return keptSpaces(text.toHtmlEscaped()); }
QString escaped(const char* text) { return escaped(QString::fromUtf8(text ? text : "")); }

// Inline nodes as rich text; every text is escaped, links only for http(s).
void appendInlines(cmark_node* parent, QString& html) {
    for (cmark_node* node = cmark_node_first_child(parent); node; node = cmark_node_next(node)) {
        const cmark_node_type type = cmark_node_get_type(node);
        if (type == CMARK_NODE_TEXT || type == CMARK_NODE_HTML_INLINE) {
            html += escaped(cmark_node_get_literal(node));
        } else if (type == CMARK_NODE_CODE) {
            html += "<code>" + escaped(cmark_node_get_literal(node)) + "</code>";
        } else if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK) {
            html += "<br>";
        } else if (type == CMARK_NODE_STRONG) {
            html += "<b>";
            appendInlines(node, html);
            html += "</b>";
        } else if (type == CMARK_NODE_EMPH) {
            html += "<i>";
            appendInlines(node, html);
            html += "</i>";
        } else if (type == CMARK_NODE_LINK) {
            const auto target = editor::openableLink(QString::fromUtf8(cmark_node_get_url(node)));
            // In the kit's accent, readable on light and dark windows alike (the document's own
            // link blue is too dark on a dark window).
            if (target) {
                html += "<a style=\"color:" + orvane::ui::accentColor().name() + "\" href=\"" +
                        target->toString(QUrl::FullyEncoded).toHtmlEscaped() + "\">";
            }
            appendInlines(node, html);
            if (target) html += "</a>";
        } else if (type == CMARK_NODE_IMAGE) {
            appendInlines(node, html);  // its description
        } else if (std::string_view(cmark_node_get_type_string(node)) == "strikethrough") {
            html += "<s>";
            appendInlines(node, html);
            html += "</s>";
        } else {
            appendInlines(node, html);
        }
    }
}

bool isSpaceOrEnd(const std::string& text, std::size_t at) { return at >= text.size() || text[at] == ' ' || text[at] == '\t'; }

// Where a backslash keeps the start of a line from opening a block (heading, quote, list item,
// fence, thematic break); npos when the line starts a paragraph anyway.
std::size_t blockMarkerAt(const std::string& body) {
    const char first = body.front();
    if (first == '#') {
        const std::size_t hashes = body.find_first_not_of('#');
        const std::size_t count = hashes == std::string::npos ? body.size() : hashes;
        if (count <= 6 && isSpaceOrEnd(body, count)) return 0;
    }
    if (first == '>') return 0;
    if ((first == '-' || first == '+' || first == '*') && isSpaceOrEnd(body, 1)) return 0;
    if (body.starts_with("```") || body.starts_with("~~~")) return 0;
    if (first == '-' || first == '*' || first == '_') {
        if (body.find_first_not_of(std::string(1, first) + " \t") == std::string::npos) return 0;
    }
    if (std::isdigit(static_cast<unsigned char>(first))) {
        const std::size_t end = body.find_first_not_of("0123456789");
        if (end != std::string::npos && end <= 9 && (body[end] == '.' || body[end] == ')') && isSpaceOrEnd(body, end + 1)) {
            return end;
        }
    }
    return std::string::npos;
}

// One line, parsed as the inline content of a paragraph: a backslash keeps block syntax at the
// line's start literal, and leading white space is kept as it is typed. A line that still does
// not read as one paragraph is shown exactly as typed.
std::optional<QString> inlineLine(std::string_view line) {
    std::size_t indent = 0;
    while (indent < line.size() && (line[indent] == ' ' || line[indent] == '\t')) ++indent;
    QString html;
    for (std::size_t i = 0; i < indent; ++i) html += line[i] == '\t' ? "&nbsp;&nbsp;&nbsp;&nbsp;" : "&nbsp;";
    const std::string typed(line.substr(indent));
    if (typed.empty()) return html;
    std::string body = typed;
    if (const std::size_t marker = blockMarkerAt(body); marker != std::string::npos) {
        body.insert(body.begin() + std::ptrdiff_t(marker), '\\');
    }
    static std::once_flag registered;
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
    std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(CMARK_OPT_DEFAULT | CMARK_OPT_VALIDATE_UTF8));
    if (!parser) return std::nullopt;
    if (auto* extension = cmark_find_syntax_extension("strikethrough")) {
        cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
    cmark_parser_feed(parser.get(), body.data(), body.size());
    std::unique_ptr<cmark_node, NodeDeleter> document(cmark_parser_finish(parser.get()));
    if (!document) return std::nullopt;
    cmark_node* block = cmark_node_first_child(document.get());
    if (block && !cmark_node_next(block) && cmark_node_get_type(block) == CMARK_NODE_PARAGRAPH) {
        appendInlines(block, html);
    } else {
        html += escaped(QString::fromStdString(typed));
    }
    return html;
}

}  // namespace

std::string TextElementView::normalizedText(const std::optional<std::string>& text) {
    if (!text) return {};
    const std::string withBreaks = replaceAll(*text, "<br>", "\n\n");
    std::string result;
    std::size_t start = 0;
    bool firstPiece = true;
    while (true) {
        const std::size_t found = withBreaks.find("\n\n", start);
        const std::string piece =
            withBreaks.substr(start, found == std::string::npos ? std::string::npos : found - start);
        if (!firstPiece) result += "\n\n";
        result += replaceAll(piece, "\n", "\n\n");
        firstPiece = false;
        if (found == std::string::npos) break;
        start = found + 2;
    }
    return result;
}

std::string TextElementView::bulleted(const std::string& text) { return replaceAll(text, "\n- ", "\n\u2022 "); }

std::optional<QString> TextElementView::inlineMarkdownHTML(const std::string& text) {
    QString html;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        const auto line = inlineLine(std::string_view(text).substr(start, end == std::string::npos ? std::string::npos
                                                                                                     : end - start));
        if (!line) return std::nullopt;
        html += *line;
        if (end == std::string::npos) break;
        html += "<br>";
        start = end + 1;
    }
    return html;
}

QString TextElementView::displayHTML(const std::optional<std::string>& text) {
    const std::string normalized = normalizedText(text);
    if (auto html = inlineMarkdownHTML(bulleted(normalized))) return *html;
    return escaped(QString::fromStdString(normalized)).replace('\n', "<br>");
}

TextElementView::TextElementView(const core::CardElement::TextElement& element, QWidget* parent) : QLabel(parent) {
    QFont font = this->font();
    font.setPixelSize(kFontSize);
    setFont(font);
    setWordWrap(true);
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::TextBrowserInteraction);
    setOpenExternalLinks(false);
    setText(displayHTML(element.args ? std::optional(element.args->text) : std::nullopt));
    connect(this, &QLabel::linkActivated, this, [](const QString& link) { editor::openLink(link); });
}

}  // namespace nuvlo::capture
