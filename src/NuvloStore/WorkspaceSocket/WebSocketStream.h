#pragma once

#include <QSslConfiguration>
#include <QUrl>

#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NuvloSocketSupport/MessageType.h"
#include "NuvloStore/WorkspaceSocket/WebSocketFrame.h"
#include "NuvloStore/WorkspaceSocket/WebSocketStreamError.h"

class QObject;
class QWebSocket;

namespace spdlog {
class logger;
}

namespace nuvlo::store {

// One websocket connection as a sequence of received frames, plus a send that holds outgoing
// envelopes back until the connection is open. It knows nothing of the workspace protocol. One
// stream serves one connection: it opens at most once, and a new connection needs a new stream.
//
// Everything runs on the thread that made the stream (the main thread). A reader keeps the
// stream alive (holds its shared_ptr) while it waits for a frame.
class WebSocketStream {
public:
    // Makes the socket for `url` (wss with `tls`, which keeps peer verification on); does not
    // connect yet.
    WebSocketStream(QUrl url, QSslConfiguration tls);
    // Cancels the connection.
    ~WebSocketStream();
    WebSocketStream(const WebSocketStream&) = delete;
    WebSocketStream& operator=(const WebSocketStream&) = delete;

    // Opens the connection and starts receiving. Later calls do nothing.
    void start();

    class NextFrame;
    // co_await stream.next(): the next received frame, in arrival order; nothing once the
    // stream was cancelled; throws WebSocketReceiveError when receiving ended, after the frames
    // received before it. One reader at a time.
    NextFrame next();

    // Sends the envelope as one text frame now when the connection is open, else queues it
    // until it opens. Never throws: an envelope that cannot be encoded, or a failed send, is
    // logged and dropped. Once receiving has ended nothing is kept: the envelope is logged as
    // dropped.
    template <class Payload>
    void send(const socketsupport::OutgoingMessage<Payload>& message);

    // Ends the stream at once: drops the connection; a waiting reader gets nothing.
    void cancel();
    // Ends the stream with a normal close: frames already sent still go out, then the
    // connection closes; a waiting reader gets nothing, and no later frame reaches a reader.
    void close();

    bool isSocketOpen() const { return isSocketOpen_; }
    bool hasFinished() const { return finished_; }
    const QUrl& url() const { return url_; }

    class NextFrame {
    public:
        explicit NextFrame(WebSocketStream& stream) : stream_(&stream) {}
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> handle) noexcept;
        std::optional<WebSocketFrame> await_resume();

    private:
        WebSocketStream* stream_;
    };

private:
    // An encoded envelope, and how the log names it (path, ID and length, never the body).
    struct Outgoing {
        std::string text;
        std::string description;
    };
    void sendFrame(Outgoing frame);
    void flushQueue();
    void receive(WebSocketFrame frame);
    void finish(std::exception_ptr error);
    void handleDisconnected();
    void resumeReader();

    QUrl url_;
    std::shared_ptr<spdlog::logger> logger_;
    std::unique_ptr<QObject> context_;  // receiver of the socket's signals
    QWebSocket* socket_ = nullptr;
    std::vector<Outgoing> messageQueue_;
    bool isSocketOpen_ = false;
    bool wasOpened_ = false;
    bool started_ = false;
    bool finished_ = false;
    std::string transportError_;
    // The status of the service's answer to the upgrade request when it was not a switch.
    std::optional<int> handshakeStatus_;
    std::deque<WebSocketFrame> received_;
    std::exception_ptr failure_;
    std::coroutine_handle<> reader_;
};

}  // namespace nuvlo::store
