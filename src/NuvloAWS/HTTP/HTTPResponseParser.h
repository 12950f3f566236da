#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "NuvloAWS/HTTP/HTTPResponse.h"

namespace nuvlo::aws {

struct HTTPResponseLimits {
    std::size_t maxHeaderBytes = 64 * 1024;
    std::size_t maxHeaderCount = 128;
    std::size_t maxBodyBytes = 64 * 1024 * 1024;  // after decoding
};

// Reads one HTTP/1.1 response from the bytes of a connection as they arrive (llhttp): status,
// headers, a body framed by Content-Length, chunked transfer coding or the end of the
// connection, and gzip or deflate content encoding. Interim 1xx responses are skipped.
class HTTPResponseParser {
public:
    explicit HTTPResponseParser(HTTPResponseLimits limits = {});
    ~HTTPResponseParser();
    HTTPResponseParser(const HTTPResponseParser&) = delete;
    HTTPResponseParser& operator=(const HTTPResponseParser&) = delete;

    // Consumes bytes up to the end of the response and returns how many it took; bytes past the
    // end are left alone. Throws HTTPTransportError (malformedResponse, responseTooLarge).
    std::size_t feed(std::string_view data);
    // The peer closed the connection: ends a body that runs to the end of the connection, or
    // throws HTTPTransportError (connectionClosed) when the response is incomplete.
    void finish();

    bool isComplete() const noexcept { return complete_; }
    bool hasStarted() const noexcept { return started_; }
    // Whether the connection may carry another request after this response.
    bool keepAlive() const noexcept { return keepAlive_; }
    HTTPResponse takeResponse();

private:
    struct Callbacks;
    struct State;

    void fail(std::exception_ptr error);
    void resetForNextMessage();

    HTTPResponseLimits limits_;
    std::unique_ptr<State> state_;
    HTTPResponse response_;
    std::exception_ptr error_;
    std::size_t headerBytes_ = 0;
    bool started_ = false;
    bool complete_ = false;
    bool keepAlive_ = false;
};

}  // namespace nuvlo::aws
