/*
 * Drives llhttp over connection bytes and builds one response from its callbacks. feed() runs the
 * parser; the callbacks gather header text in State, store finished pairs in response_ and pass
 * body bytes through a decoder chosen when the headers end. An interim message clears what was
 * gathered and parsing carries on, while the final one sets complete_ and pauses llhttp so that
 * feed() can tell where it stopped. The first failure stays in error_ and is thrown again by later
 * calls of feed() and finish().
 */
#include "NuvloAWS/HTTP/HTTPResponseParser.h"

#include <llhttp.h>

#include <optional>

#include "NuvloAWS/HTTP/ContentDecoder.h"
#include "NuvloAWS/HTTP/HTTPTransportError.h"

namespace nuvlo::aws {

// A header split between two feed() calls reaches the callbacks in pieces, so field and value
// gather text until the value is complete.
struct HTTPResponseParser::State {
    llhttp_t parser{};
    std::string field;
    std::string value;
    std::unique_ptr<ContentDecoder> decoder;
};

// llhttp is C: its callbacks must not throw. They record the error and return -1 (HPE_USER);
// feed() rethrows it after llhttp_execute returns.
struct HTTPResponseParser::Callbacks {
    static HTTPResponseParser& self(llhttp_t* parser) { return *static_cast<HTTPResponseParser*>(parser->data); }

    template <class Body>
    static int guarded(llhttp_t* parser, Body&& body) {
        auto& parserSelf = self(parser);
        try {
            return body(parserSelf);
        } catch (...) {
            parserSelf.fail(std::current_exception());
            return -1;
        }
    }

    // Counts status text, names and values, but not separators or line ends. Callers run it before
    // they append, so the piece that breaks the limit is not stored; a total equal to the limit
    // still passes.
    static void countHeaderBytes(HTTPResponseParser& p, std::size_t length) {
        p.headerBytes_ += length;
        if (p.headerBytes_ > p.limits_.maxHeaderBytes) {
            throw HTTPTransportError(HTTPTransportErrorKind::responseTooLarge, "response headers exceed the limit", true);
        }
    }

    static int onMessageBegin(llhttp_t* parser) {
        self(parser).started_ = true;
        return 0;
    }
    static int onStatus(llhttp_t* parser, const char* at, std::size_t length) {
        return guarded(parser, [&](HTTPResponseParser& p) {
            countHeaderBytes(p, length);
            p.response_.reason.append(at, length);
            return 0;
        });
    }
    static int onHeaderField(llhttp_t* parser, const char* at, std::size_t length) {
        return guarded(parser, [&](HTTPResponseParser& p) {
            countHeaderBytes(p, length);
            p.state_->field.append(at, length);
            return 0;
        });
    }
    static int onHeaderValue(llhttp_t* parser, const char* at, std::size_t length) {
        return guarded(parser, [&](HTTPResponseParser& p) {
            countHeaderBytes(p, length);
            p.state_->value.append(at, length);
            return 0;
        });
    }
    static int onHeaderValueComplete(llhttp_t* parser) {
        return guarded(parser, [&](HTTPResponseParser& p) {
            auto& s = *p.state_;
            // With the default limit of 128, the 128th header is added at size 127 and the next
            // one throws at size 128.
            if (p.response_.headers.size() >= p.limits_.maxHeaderCount) {
                throw HTTPTransportError(HTTPTransportErrorKind::responseTooLarge, "too many response headers", true);
            }
            p.response_.headers.emplace_back(std::move(s.field), std::move(s.value));
            // A moved-from string has an unspecified value, and the next header's pieces are
            // appended to it.
            s.field.clear();
            s.value.clear();
            return 0;
        });
    }
    static int onHeadersComplete(llhttp_t* parser) {
        return guarded(parser, [&](HTTPResponseParser& p) {
            auto& s = *p.state_;
            p.response_.status = parser->status_code;
            const auto encodingHeader = p.response_.header("Content-Encoding");
            const auto encoding = ContentDecoder::encodingNamed(encodingHeader.value_or(""));
            if (!encoding) {
                throw HTTPTransportError(HTTPTransportErrorKind::malformedResponse,
                                     "unsupported content encoding " + std::string(*encodingHeader), true);
            }
            // Must exist before the first onBody call, which uses the decoder without a check.
            s.decoder = std::make_unique<ContentDecoder>(*encoding, p.limits_.maxBodyBytes);
            return 0;
        });
    }
    static int onBody(llhttp_t* parser, const char* at, std::size_t length) {
        return guarded(parser, [&](HTTPResponseParser& p) {
            p.state_->decoder->decode(std::string_view(at, length), p.response_.body);
            return 0;
        });
    }
    static int onMessageComplete(llhttp_t* parser) {
        return guarded(parser, [&](HTTPResponseParser& p) {
            const int status = parser->status_code;
            if (status >= 100 && status < 200 && status != 101) {
                // An interim response (100 Continue, 103 Early Hints): the real one follows.
                p.resetForNextMessage();
                return 0;
            }
            // Runs before complete_ is set, so an exception from the decoder leaves the response
            // incomplete and goes to error_ through guarded().
            if (p.state_->decoder) p.state_->decoder->finish();
            p.keepAlive_ = llhttp_should_keep_alive(parser) != 0;
            p.complete_ = true;
            // Stops llhttp at the end of this message. Without the pause, further bytes in the
            // same buffer would be parsed as another response into response_.
            return static_cast<int>(HPE_PAUSED);
        });
    }

    static const llhttp_settings_t& settings() {
        // llhttp keeps a pointer to this table, so it must outlive the parsers. One table serves
        // them all because self() finds the object through the parser's data pointer.
        static const llhttp_settings_t instance = [] {
            llhttp_settings_t s;
            llhttp_settings_init(&s);
            s.on_message_begin = onMessageBegin;
            s.on_status = onStatus;
            s.on_header_field = onHeaderField;
            s.on_header_value = onHeaderValue;
            s.on_header_value_complete = onHeaderValueComplete;
            s.on_headers_complete = onHeadersComplete;
            s.on_body = onBody;
            s.on_message_complete = onMessageComplete;
            return s;
        }();
        return instance;
    }
};

HTTPResponseParser::HTTPResponseParser(HTTPResponseLimits limits)
    : limits_(limits), state_(std::make_unique<State>()) {
    llhttp_init(&state_->parser, HTTP_RESPONSE, &Callbacks::settings());
    // The raw pointer stays valid because this class can be neither copied nor moved.
    state_->parser.data = this;
}

HTTPResponseParser::~HTTPResponseParser() = default;

void HTTPResponseParser::fail(std::exception_ptr error) {
    if (!error_) error_ = std::move(error);
}

// Gives the next message a fresh header budget but leaves started_ true: a connection that closes
// right after a 103 is reported as a response cut short.
void HTTPResponseParser::resetForNextMessage() {
    response_ = HTTPResponse{};
    state_->field.clear();
    state_->value.clear();
    state_->decoder.reset();
    headerBytes_ = 0;
}

std::size_t HTTPResponseParser::feed(std::string_view data) {
    if (error_) std::rethrow_exception(error_);
    if (complete_ || data.empty()) return 0;
    started_ = true;
    auto* parser = &state_->parser;
    const auto rc = llhttp_execute(parser, data.data(), data.size());
    if (error_) std::rethrow_exception(error_);
    if (rc == HPE_OK) return data.size();
    // If 100 bytes are passed and the response ends after 80, the pause position lies 80 bytes in
    // and 80 is returned; the other 20 stay with the caller.
    if (rc == HPE_PAUSED && complete_) {
        const char* stop = llhttp_get_error_pos(parser);
        return stop ? static_cast<std::size_t>(stop - data.data()) : data.size();
    }
    const char* reason = llhttp_get_error_reason(parser);
    error_ = std::make_exception_ptr(HTTPTransportError(HTTPTransportErrorKind::malformedResponse,
                                                    std::string(llhttp_errno_name(rc)) + (reason ? std::string(" ") + reason : ""),
                                                    true));
    std::rethrow_exception(error_);
}

void HTTPResponseParser::finish() {
    if (error_) std::rethrow_exception(error_);
    if (complete_) return;
    if (started_) {
        // A body that runs to the end of the connection is complete now; any other is cut short.
        const auto rc = llhttp_finish(&state_->parser);
        // llhttp_finish can itself run onMessageComplete, where finishing the decoder may have
        // recorded an error.
        if (error_) std::rethrow_exception(error_);
        if (rc == HPE_OK && complete_) return;
        if (rc == HPE_PAUSED && complete_) return;
    }
    error_ = std::make_exception_ptr(HTTPTransportError(HTTPTransportErrorKind::connectionClosed,
                                                    started_ ? "response cut short" : "no response", started_));
    std::rethrow_exception(error_);
}

// Moves the response out without checking complete_, so call it once, after isComplete() turns
// true.
HTTPResponse HTTPResponseParser::takeResponse() { return std::move(response_); }

}  // namespace nuvlo::aws
