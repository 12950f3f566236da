#pragma once

// The message a capture sends to the AI agent, and the post link read out of the agent's reply.

#include <QImage>
#include <QUrl>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "NuvloCore/AIAgent/AIAgentConversationData.h"

namespace nuvlo::capture {

// Each uploaded image's URL with its pixel size as the query "width=…&height=…", appended once:
// after "?" when the URL has no query yet, after "&" when it has one. The URL text is kept as it
// is (already encoded), never encoded again. Pairs by position; extra entries are ignored.
std::vector<std::string> captureImageLinks(const std::vector<std::string>& imageURLs, const std::vector<QImage>& images);

// The recognised texts keyed by image index in decimal ("0" for the first image).
std::map<std::string, std::string> captureOCRMap(const std::vector<std::string>& recognizedTexts);

// The capture message: the user's message ID, the image links as URL media, the OCR map, the
// source tag, status generating.
core::AIAgentConversationSession::Message captureMessage(const std::string& messageID, std::vector<std::string> imageLinks,
                                                         std::map<std::string, std::string> ocrs);

// The link of a reply that is, as a whole, one Markdown link (several pieces linking to the same
// target count as one); nothing for plain text, text around the link, two different targets, an
// empty link text, or a target that is not an absolute http or https URL.
std::optional<QUrl> postLinkOfReply(const std::string& reply);

}  // namespace nuvlo::capture
