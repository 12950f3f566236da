#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nuvlo::platform {

// Whether a header field may be written as it is into an HTTP/1.1 request. A name must be a
// token; a value may hold no line break or other control character (tabs aside), since a CR or
// LF would end the field and let the rest be read as a header or request of its own.
bool isHeaderName(std::string_view name);
bool isHeaderValue(std::string_view value);

// What is wrong with a header field, in words fit for an error ("the value of header
// X-Trace holds a line break or control character"), or none when it may be sent. Every HTTP
// client of the program refuses a request whose fields fail this check.
std::optional<std::string> headerFieldProblem(std::string_view name, std::string_view value);

// The same for the request method, which starts the request line: it must be a token, so no
// line break in it can end that line early.
std::optional<std::string> requestMethodProblem(std::string_view method);

}  // namespace nuvlo::platform
