/*
 * Writes the request line and headers of an HTTP/1.1 request as one string, checking each part
 * before it is added so that no value can shift where the head or body ends. The body itself is
 * not written; only its size is used.
 */
#include "NuvloAWS/HTTP/HTTPRequest.h"

#include <algorithm>
#include <string_view>

#include "NuvloAWS/HTTP/HTTPResponse.h"
#include "NuvloAWS/HTTP/HTTPTransportError.h"
#include "Platform/Network/HeaderField.h"

namespace nuvlo::aws {

namespace {

bool isTarget(std::string_view text) {
    // Allows 0x21 to 0x7E only: a space would split the request line, and other bytes have to
    // arrive percent-encoded.
    return !text.empty() && text.front() == '/' &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return c > 0x20 && c < 0x7F; });
}

bool hasHeader(const HTTPRequest& request, std::string_view name) {
    return std::any_of(request.headers.begin(), request.headers.end(),
                       [&](const auto& header) { return equalsIgnoringCase(header.first, name); });
}

}  // namespace

std::string serializeRequestHead(const HTTPRequest& request) {
    if (const auto problem = platform::requestMethodProblem(request.method)) {
        throw HTTPTransportError(HTTPTransportErrorKind::invalidRequest, *problem);
    }
    if (!isTarget(request.target)) throw HTTPTransportError(HTTPTransportErrorKind::invalidRequest, "bad request target");
    std::string head = request.method + ' ' + request.target + " HTTP/1.1\r\n";
    for (const auto& [name, value] : request.headers) {
        if (const auto problem = platform::headerFieldProblem(name, value)) {
            throw HTTPTransportError(HTTPTransportErrorKind::invalidRequest, *problem);
        }
        // The body is framed by its length and nothing else.
        if ((equalsIgnoringCase(name, "Content-Length") && value != std::to_string(request.body.size())) ||
            equalsIgnoringCase(name, "Transfer-Encoding")) {
            // The length is compared as text, so for 5 bytes "5" passes and "05" throws.
            throw HTTPTransportError(HTTPTransportErrorKind::invalidRequest, "body framing header does not match the body");
        }
        head += name + ": " + value + "\r\n";
    }
    // An empty PUT or POST still states a length of 0, while an empty GET states none.
    if (!hasHeader(request, "Content-Length") && (!request.body.isEmpty() || request.method == "PUT" || request.method == "POST")) {
        head += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
    }
    // These are the compressed forms ContentDecoder can undo; a caller's own value is left as it
    // is.
    if (!hasHeader(request, "Accept-Encoding")) head += "Accept-Encoding: gzip, deflate\r\n";
    head += "\r\n";
    return head;
}

}  // namespace nuvlo::aws
