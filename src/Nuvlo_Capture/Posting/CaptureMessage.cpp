#include "Nuvlo_Capture/Posting/CaptureMessage.h"

#include <cmark-gfm.h>

#include <memory>
#include <string_view>

#include "Nuvlo_Capture/App/ModuleConstants.h"

namespace nuvlo::capture {

std::vector<std::string> captureImageLinks(const std::vector<std::string>& imageURLs, const std::vector<QImage>& images) {
    std::vector<std::string> links;
    const std::size_t count = std::min(imageURLs.size(), images.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& url = imageURLs[i];
        // A fragment stays at the end, after the query.
        const std::size_t hash = url.find('#');
        std::string base = url.substr(0, hash);
        const std::string fragment = hash == std::string::npos ? "" : url.substr(hash);
        const char joiner = base.find('?') == std::string::npos ? '?' : (base.ends_with('?') || base.ends_with('&') ? '\0' : '&');
        if (joiner) base += joiner;
        base += "width=" + std::to_string(images[i].width()) + "&height=" + std::to_string(images[i].height());
        links.push_back(base + fragment);
    }
    return links;
}

std::map<std::string, std::string> captureOCRMap(const std::vector<std::string>& recognizedTexts) {
    std::map<std::string, std::string> map;
    for (std::size_t i = 0; i < recognizedTexts.size(); ++i) map[std::to_string(i)] = recognizedTexts[i];
    return map;
}

core::AIAgentConversationSession::Message captureMessage(const std::string& messageID, std::vector<std::string> imageLinks,
                                                         std::map<std::string, std::string> ocrs) {
    using Message = core::AIAgentConversationSession::Message;
    Message message = Message::fromPayload(std::string(captureMessageSource),
                                           Message::OCRPayload{std::move(imageLinks), std::move(ocrs)});
    message.messageID = messageID;
    message.status = Message::Status::generating;
    return message;
}

namespace {

struct NodeDeleter {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};
struct IterDeleter {
    void operator()(cmark_iter* iter) const { cmark_iter_free(iter); }
};

bool carriesText(cmark_node_type type) {
    switch (type) {
    case CMARK_NODE_TEXT:
    case CMARK_NODE_CODE:
    case CMARK_NODE_HTML_INLINE:
    case CMARK_NODE_SOFTBREAK:
    case CMARK_NODE_LINEBREAK:
    case CMARK_NODE_CODE_BLOCK:
    case CMARK_NODE_HTML_BLOCK:
    case CMARK_NODE_THEMATIC_BREAK:
        return true;
    default:
        return false;
    }
}

cmark_node* enclosingLink(cmark_node* node) {
    for (cmark_node* parent = cmark_node_parent(node); parent; parent = cmark_node_parent(parent)) {
        if (cmark_node_get_type(parent) == CMARK_NODE_LINK) return parent;
    }
    return nullptr;
}

}  // namespace

std::optional<QUrl> postLinkOfReply(const std::string& reply) {
    std::unique_ptr<cmark_node, NodeDeleter> document(cmark_parse_document(reply.data(), reply.size(), CMARK_OPT_DEFAULT));
    if (!document) return std::nullopt;
    std::unique_ptr<cmark_iter, IterDeleter> iter(cmark_iter_new(document.get()));
    std::optional<std::string> target;
    bool anyText = false;
    for (cmark_event_type event; (event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE;) {
        if (event != CMARK_EVENT_ENTER) continue;
        cmark_node* node = cmark_iter_get_node(iter.get());
        if (!carriesText(cmark_node_get_type(node))) continue;
        const char* literal = cmark_node_get_literal(node);
        const bool empty = (cmark_node_get_type(node) == CMARK_NODE_TEXT || cmark_node_get_type(node) == CMARK_NODE_CODE) &&
                           (!literal || !*literal);
        if (empty) continue;
        cmark_node* link = enclosingLink(node);
        if (!link) return std::nullopt;  // text outside any link
        const char* url = cmark_node_get_url(link);
        const std::string destination = url ? url : "";
        if (target && *target != destination) return std::nullopt;  // two different links
        target = destination;
        anyText = true;
    }
    if (!anyText || !target || target->empty()) return std::nullopt;
    // The destination as written: already-encoded escapes stay as they are.
    const QUrl link = QUrl::fromEncoded(QByteArray::fromStdString(*target), QUrl::TolerantMode);
    if (!link.isValid() || link.host().isEmpty()) return std::nullopt;
    const QString scheme = link.scheme().toLower();
    if (scheme != "http" && scheme != "https") return std::nullopt;
    return link;
}

}  // namespace nuvlo::capture
