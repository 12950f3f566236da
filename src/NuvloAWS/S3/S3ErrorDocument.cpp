/*
 * Reads an S3 error body with expat's callbacks, which share one ParseState passed as user data.
 * onStart tracks the depth and points field at the string to fill, onText appends to it, and onEnd
 * clears it. A callback that rejects the input sets refused and stops the parser, and parse then
 * returns nothing.
 */
#include "NuvloAWS/S3/S3ErrorDocument.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

namespace nuvlo::aws {

namespace {

constexpr std::size_t kMaxFieldLength = 4096;
constexpr int kMaxDepth = 16;

struct ParseState {
    XML_Parser parser = nullptr;
    S3ErrorDocument document;
    int depth = 0;
    bool rootIsError = false;
    std::string* field = nullptr;  // the child of <Error> being read, if it is one we keep
    bool refused = false;
};

// XML_FALSE makes the stop final, so XML_Parse reports an error instead of a suspended parse.
void stop(ParseState& state) {
    state.refused = true;
    XML_StopParser(state.parser, XML_FALSE);
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char**) {
    auto& state = *static_cast<ParseState*>(data);
    ++state.depth;
    if (state.depth > kMaxDepth) return stop(state);
    if (state.depth == 1) {
        state.rootIsError = std::strcmp(name, "Error") == 0;
        if (!state.rootIsError) stop(state);
        return;
    }
    // Cleared for each new element, so text inside an unknown or nested element is not added to a
    // kept field.
    state.field = nullptr;
    if (state.depth != 2) return;
    if (std::strcmp(name, "Code") == 0) state.field = &state.document.code;
    else if (std::strcmp(name, "Message") == 0) state.field = &state.document.message;
    else if (std::strcmp(name, "Resource") == 0) state.field = &state.document.resource;
    else if (std::strcmp(name, "RequestId") == 0) state.field = &state.document.requestID;
}

void XMLCALL onEnd(void* data, const XML_Char*) {
    auto& state = *static_cast<ParseState*>(data);
    --state.depth;
    state.field = nullptr;
}

void XMLCALL onText(void* data, const XML_Char* text, int length) {
    auto& state = *static_cast<ParseState*>(data);
    if (state.field == nullptr || state.depth != 2) return;
    // Expat may deliver one text in several pieces, hence the append. The cap counts bytes: with
    // 4090 stored, a piece of 10 adds only 6.
    const auto room = kMaxFieldLength - std::min(kMaxFieldLength, state.field->size());
    state.field->append(text, std::min(static_cast<std::size_t>(length), room));
}

void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    stop(*static_cast<ParseState*>(data));
}

}  // namespace

std::optional<S3ErrorDocument> S3ErrorDocument::parse(std::string_view xml) {
    // XML_Parse takes its length as an int, so a longer text is turned away before the cast below.
    if (xml.empty() || xml.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"),
                                                                                           &XML_ParserFree);
    if (!parser) return std::nullopt;
    ParseState state;
    state.parser = parser.get();
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), onStart, onEnd);
    XML_SetCharacterDataHandler(parser.get(), onText);
    XML_SetStartDoctypeDeclHandler(parser.get(), onDoctype);
    // XML_TRUE marks this as the last piece, so a truncated document is an error. The handlers run
    // inside this call, while state is still alive.
    const auto status = XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE);
    if (status != XML_STATUS_OK || state.refused || !state.rootIsError) return std::nullopt;
    return state.document;
}

}  // namespace nuvlo::aws
