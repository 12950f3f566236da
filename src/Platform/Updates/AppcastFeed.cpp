#include "Platform/Updates/AppcastFeed.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

#include "Platform/Updates/UpdateError.h"

namespace nuvlo::platform {

namespace {

// Expat reports a namespaced name as "<uri><separator><local name>".
constexpr char kNamespaceSeparator = ' ';

enum class Field { none, title, link, version, shortVersion };

struct RawItem {
    std::string title;
    std::string link;
    std::string version;
    std::string shortVersion;
};

struct ParseState {
    XML_Parser parser = nullptr;
    int depth = 0;
    bool rootIsRSS = false;
    bool inChannel = false;
    bool inItem = false;
    Field field = Field::none;
    RawItem item;
    AppcastFeed feed;
    std::optional<UpdateError::Kind> refusal;
};

void refuse(ParseState& state, UpdateError::Kind kind) {
    if (!state.refusal) state.refusal = kind;
    XML_StopParser(state.parser, XML_FALSE);
}

bool isAppcastName(const XML_Char* name, std::string_view local) {
    const std::string_view full(name);
    return full.size() == kAppcastNamespace.size() + 1 + local.size() && full.starts_with(kAppcastNamespace) &&
           full[kAppcastNamespace.size()] == kNamespaceSeparator && full.ends_with(local);
}

std::string trimmed(const std::string& text) {
    constexpr std::string_view kSpace = " \t\r\n";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

void finishItem(ParseState& state) {
    RawItem raw{trimmed(state.item.title), trimmed(state.item.link), trimmed(state.item.version),
                trimmed(state.item.shortVersion)};
    state.item = {};
    if (raw.version.empty()) raw.version = raw.shortVersion;
    if (raw.shortVersion.empty()) raw.shortVersion = raw.version;
    auto number = VersionNumber::parse(raw.version);
    if (!number || state.feed.items.size() >= AppcastFeed::kMaxItems) {
        ++state.feed.skippedItems;
        return;
    }
    state.feed.items.push_back(AppcastItem{std::move(raw.title), std::move(raw.link), std::move(raw.version),
                                           std::move(raw.shortVersion), std::move(*number)});
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char**) {
    auto& state = *static_cast<ParseState*>(data);
    ++state.depth;
    if (state.depth > AppcastFeed::kMaxDepth) return refuse(state, UpdateError::Kind::malformedFeed);
    state.field = Field::none;
    if (state.depth == 1) {
        state.rootIsRSS = std::strcmp(name, "rss") == 0;
        if (!state.rootIsRSS) refuse(state, UpdateError::Kind::malformedFeed);
        return;
    }
    if (state.depth == 2) {
        state.inChannel = std::strcmp(name, "channel") == 0;
        return;
    }
    if (state.depth == 3) {
        state.inItem = state.inChannel && std::strcmp(name, "item") == 0;
        return;
    }
    if (state.depth != 4 || !state.inItem) return;
    if (std::strcmp(name, "title") == 0) state.field = Field::title;
    else if (std::strcmp(name, "link") == 0) state.field = Field::link;
    else if (isAppcastName(name, "version")) state.field = Field::version;
    else if (isAppcastName(name, "shortVersionString")) state.field = Field::shortVersion;
}

void XMLCALL onEnd(void* data, const XML_Char*) {
    auto& state = *static_cast<ParseState*>(data);
    if (state.depth == 3 && state.inItem) {
        finishItem(state);
        state.inItem = false;
    }
    if (state.depth == 2) state.inChannel = false;
    --state.depth;
    state.field = Field::none;
}

void XMLCALL onText(void* data, const XML_Char* text, int length) {
    auto& state = *static_cast<ParseState*>(data);
    std::string* target = nullptr;
    switch (state.field) {
    case Field::none: return;
    case Field::title: target = &state.item.title; break;
    case Field::link: target = &state.item.link; break;
    case Field::version: target = &state.item.version; break;
    case Field::shortVersion: target = &state.item.shortVersion; break;
    }
    const auto room = AppcastFeed::kMaxTextLength - std::min(AppcastFeed::kMaxTextLength, target->size());
    target->append(text, std::min(static_cast<std::size_t>(length), room));
}

void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    refuse(*static_cast<ParseState*>(data), UpdateError::Kind::feedRefused);
}

}  // namespace

AppcastFeed AppcastFeed::parse(std::string_view xml) {
    if (xml.size() > kMaxFeedBytes) {
        throw UpdateError(UpdateError::Kind::feedTooLarge,
                          "The update feed is larger than " + std::to_string(kMaxFeedBytes) + " bytes.");
    }
    if (xml.empty()) throw UpdateError(UpdateError::Kind::malformedFeed, "The update feed is empty.");
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
        XML_ParserCreateNS(nullptr, kNamespaceSeparator), &XML_ParserFree);
    if (!parser) throw UpdateError(UpdateError::Kind::malformedFeed, "No XML parser could be made.");
    ParseState state;
    state.parser = parser.get();
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), onStart, onEnd);
    XML_SetCharacterDataHandler(parser.get(), onText);
    XML_SetStartDoctypeDeclHandler(parser.get(), onDoctype);
    const auto status = XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE);
    if (state.refusal == UpdateError::Kind::feedRefused) {
        throw UpdateError(UpdateError::Kind::feedRefused, "The update feed declares a document type; it is not read.");
    }
    if (state.refusal || status != XML_STATUS_OK || !state.rootIsRSS) {
        std::string reason = state.rootIsRSS || status != XML_STATUS_OK ? "" : " (its root is not <rss>)";
        if (status != XML_STATUS_OK && !state.refusal) {
            reason = std::string(" (") + XML_ErrorString(XML_GetErrorCode(parser.get())) + ")";
        }
        throw UpdateError(UpdateError::Kind::malformedFeed, "The update feed is not a readable feed" + reason + ".");
    }
    return std::move(state.feed);
}

const AppcastItem* AppcastFeed::newest() const {
    const AppcastItem* best = nullptr;
    for (const auto& item : items) {
        if (best == nullptr || item.versionNumber > best->versionNumber) best = &item;
    }
    return best;
}

std::optional<AppcastItem> AppcastFeed::updateNewerThan(const VersionNumber& current) const {
    const AppcastItem* best = newest();
    if (best == nullptr || !(best->versionNumber > current)) return std::nullopt;
    return *best;
}

}  // namespace nuvlo::platform
