/*
 * Picks the preview facts out of a page's bytes in one pass. The bytes are checked as UTF-8 first,
 * then the tokenizer hands its tokens to a callback that fills the result and remembers between
 * tokens whether a title element has just opened.
 */
#include "NuvloEditor/WebContent/WebPageFacts.h"

#include <QStringDecoder>

#include "NuvloEditor/WebContent/HTMLTokenizer.h"

namespace nuvlo::editor {

namespace {

bool isValidUTF8(const QByteArray& body) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder's call returns a lazy result: building the QString is what runs the decoding, so
    // hasError() would have nothing to report without this variable.
    const QString decoded = decoder(body);
    (void)decoded;
    return !decoder.hasError();
}

bool attributeIs(const HTMLToken& token, std::string_view name, std::string_view value) {
    const std::string* found = token.attribute(name);
    return found != nullptr && *found == value;
}

}  // namespace

WebPageFacts readWebPageFacts(const QByteArray& body) {
    WebPageFacts facts;
    if (!isValidUTF8(body)) return facts;
    bool inTitle = false;
    tokenizeHTML(std::string_view(body.constData(), static_cast<std::size_t>(body.size())), [&](const HTMLToken& token) {
        if (token.kind == HTMLToken::Kind::text) {
            if (inTitle) facts.title = QString::fromUtf8(token.text.data(), static_cast<qsizetype>(token.text.size())).simplified();
            return;
        }
        // Each token other than text sets this afresh, so the closing title tag ends the title and
        // later body text cannot replace it.
        inTitle = token.kind == HTMLToken::Kind::startTag && token.name == "title";
        if (token.kind != HTMLToken::Kind::startTag || token.name != "meta") return;
        const std::string* content = token.attribute("content");
        const QString value = content ? QString::fromUtf8(content->data(), static_cast<qsizetype>(content->size())) : QString();
        if (attributeIs(token, "property", "og:title")) facts.title = value;
        if (attributeIs(token, "property", "og:description") || attributeIs(token, "name", "description")) {
            facts.description = value;
        }
        if (attributeIs(token, "property", "og:image") || attributeIs(token, "itemprop", "image")) facts.cover = value;
    });
    return facts;
}

}  // namespace nuvlo::editor
