/*
 * Exercises the single-instance hand-over from three sides. Real stub processes start against one
 * folder, and the second passes its arguments to the first over a local socket. An InstanceServer
 * in the test's own process is then fed raw bytes, with a manual clock for its time limits and the
 * event loop turned by spin and waitUntil. The last tests check the ownership and mode rules for
 * the folder and the socket file on which the hand-over depends.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "NuvloCore/Coding/JSONCoding.h"
#include "Platform/LocalSocket/InstanceClient.h"
#include "Platform/LocalSocket/InstanceMessage.h"
#include "Platform/LocalSocket/InstanceServer.h"
#include "Platform/LocalSocket/RuntimeDirectory.h"
#include "Platform/LocalSocket/SingleInstance.h"
#include "Platform/LocalSocket/SingleInstanceError.h"
#include "NuvloRuntime/ManualClock.h"
#include "support/RunTask.h"

namespace {

using namespace nuvlo::platform;
using namespace std::chrono_literals;
using nuvlo::testing::spin;
using nuvlo::testing::waitUntil;

// Only has to differ from the user running the tests; no account with this number is needed.
const uid_t kOtherUser = ::getuid() + 4242;

// A file that cannot be opened reads as empty, so a caller checking that something is absent must
// first check that something is present.
std::string readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The stand-in program running as the instance; collects what it prints.
class RunningStub {
public:
    // Returns whether or not the stub came up, so each test has to assert ready() before relying
    // on it.
    explicit RunningStub(const QStringList& arguments) {
        QObject::connect(&process_, &QProcess::readyReadStandardOutput,
                         [this] { output_ += process_.readAllStandardOutput().toStdString(); });
        process_.start(QStringLiteral(NUVLO_INSTANCE_STUB), arguments);
        ready_ = waitUntil([this] { return output_.find("ready ") != std::string::npos; });
    }
    ~RunningStub() {
        process_.kill();
        process_.waitForFinished();
    }

    bool ready() const { return ready_; }
    qint64 pid() const { return process_.processId(); }
    // The process is killed outright and gets no chance to remove its socket. Waiting for its end
    // makes sure it no longer answers when the next one starts.
    void kill() {
        process_.kill();
        process_.waitForFinished();
    }

    // The messages it received so far.
    std::vector<InstanceMessage> messages() const {
        std::vector<InstanceMessage> result;
        std::size_t start = 0;
        while ((start = output_.find("message ", start)) != std::string::npos) {
            const std::size_t end = output_.find('\n', start);
            result.push_back(nuvlo::core::coding::decodeJSON<InstanceMessage>(output_.substr(start + 8, end - start - 8)));
            start = end;
        }
        return result;
    }

private:
    QProcess process_;
    std::string output_;
    bool ready_ = false;
};

// An exit code of -1 stands for a run that crashed or did not end in time.
struct Finished {
    int exitCode = -1;
    std::string error;
};

// A second start of the stand-in program, run to its end.
Finished runStub(const QStringList& arguments, const QString& workingDirectory = {}) {
    QProcess process;
    if (!workingDirectory.isEmpty()) process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(NUVLO_INSTANCE_STUB), arguments);
    // Waits by polling the state, up to 20 s; a stub still running then is killed and reported as
    // -1 instead of holding up the suite.
    const bool done = waitUntil([&] { return process.state() == QProcess::NotRunning; }, 20s);
    if (!done) process.kill();
    return {done && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardError().toStdString()};
}

class SingleInstanceBetweenProcesses : public ::testing::Test {
protected:
    QTemporaryDir temporary;
    // Not created here: the first instance has to make the folder itself, which lets a test check
    // the mode it gets. It is built from temporary and so must be declared after it.
    QString directory = temporary.path() + QStringLiteral("/instance");
};

TEST_F(SingleInstanceBetweenProcesses, SecondStartHandsItsArgumentsOverAndExitsZero) {
    const std::string firstURL = "nuvlocapture://callback?token=first-start-secret";
    RunningStub first({"--dir", directory, "--", QString::fromStdString(firstURL)});
    ASSERT_TRUE(first.ready());
    // The instance may run for days: its command line must not keep a token.
    const std::string commandLine = readFile(QStringLiteral("/proc/%1/cmdline").arg(first.pid()));
    // Proves that the command line was really read; an empty string would pass the next check for
    // the wrong reason.
    EXPECT_NE(commandLine.find("instance_stub"), std::string::npos);
    EXPECT_EQ(commandLine.find("first-start-secret"), std::string::npos);

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(directory).constData(), &info), 0);
    // Read, write and enter for the owner, nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const QStringList handedOver{"nuvlocapture://callback?token=abc&state=s1", "--upload", "shot 1.png"};
    // What follows "--" is handed over; what comes before it is for the stub. The second start
    // runs in another directory so that the directory it sends can be told apart.
    const Finished second = runStub(QStringList{"--dir", directory, "--"} + handedOver, temporary.path());
    EXPECT_EQ(second.exitCode, 0) << second.error;

    // The second start may have exited before the first one's output has come through the pipe.
    ASSERT_TRUE(waitUntil([&] { return !first.messages().empty(); }));
    const InstanceMessage message = first.messages().front();
    EXPECT_EQ(message.arguments, (std::vector<std::string>{"nuvlocapture://callback?token=abc&state=s1", "--upload",
                                                           "shot 1.png"}));
    // The directory of the second start, since a relative name such as "shot 1.png" only makes
    // sense there.
    EXPECT_EQ(message.workingDirectory, temporary.path().toStdString());
}

TEST_F(SingleInstanceBetweenProcesses, SocketLeftByAnInstanceThatDiedIsReplaced) {
    {
        RunningStub crashed({"--dir", directory});
        ASSERT_TRUE(crashed.ready());
        crashed.kill();  // no clean-up: its socket file stays behind
    }
    // Without the leftover file the rest of the test would only show an ordinary first start.
    ASSERT_TRUE(QFile::exists(SingleInstance::socketPath(directory)));

    RunningStub next({"--dir", directory});
    ASSERT_TRUE(next.ready());
    // Exit code 0 shows that the new instance answers on the same path the dead one had used.
    EXPECT_EQ(runStub({"--dir", directory, "--", "--capture"}).exitCode, 0);
    ASSERT_TRUE(waitUntil([&] { return !next.messages().empty(); }));
    EXPECT_EQ(next.messages().front().arguments, std::vector<std::string>{"--capture"});
}

TEST_F(SingleInstanceBetweenProcesses, ArgumentsNeverReachAnotherUsersInstance) {
    RunningStub first({"--dir", directory});
    ASSERT_TRUE(first.ready());

    // A start of another user finds the folder and socket of this one.
    const Finished stranger = runStub({"--dir", directory, "--as-uid", QString::number(kOtherUser), "--",
                                       "nuvlocapture://callback?token=stolen"});
    EXPECT_EQ(stranger.exitCode, 3);
    EXPECT_NE(stranger.error.find("belongs to user"), std::string::npos) << stranger.error;

    try {
        // The same refusal seen from the client function: the socket belongs to us while the
        // caller expects kOtherUser, so the owner check fails and the message is not sent.
        forwardToRunningInstance(SingleInstance::socketPath(directory), InstanceMessage{1, {"x"}, {}}, kOtherUser, 2s);
        ADD_FAILURE() << "forwarded to a socket of another user";
    } catch (const SingleInstanceError& error) {
        EXPECT_EQ(error.kind(), SingleInstanceError::Kind::untrustedSocket) << error.what();
    }
    // Absence can only be judged after a wait, as a message sent by mistake would need a moment to
    // show up in the stub's output.
    spin(300ms);
    EXPECT_TRUE(first.messages().empty());
}

// --- the running instance's end, in this process ------------------------------------------------

std::string frameOf(const std::string& payload) {
    std::string frame(4, '\0');
    const auto length = static_cast<std::uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i) frame[static_cast<std::size_t>(i)] = static_cast<char>((length >> (24 - 8 * i)) & 0xFF);
    return frame + payload;
}

// A client that sends raw bytes and collects the answer, driven by the event loop (the server
// runs on the same thread).
class RawClient {
public:
    // The handlers are connected before the socket, so an early answer or close is not missed.
    explicit RawClient(const QString& path) {
        QObject::connect(&socket_, &QLocalSocket::readyRead, [this] { answer_ += socket_.readAll().toStdString(); });
        QObject::connect(&socket_, &QLocalSocket::disconnected, [this] { closed_ = true; });
        socket_.connectToServer(path);
        connected_ = socket_.waitForConnected(2000);
    }
    bool connected() const { return connected_; }
    void send(const std::string& bytes) {
        socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
        // Hands the bytes to the system now instead of at the next turn of the event loop.
        socket_.flush();
    }
    // The 5 s are real time, independent of the manual clock that drives the server's limits.
    bool waitForClose() { return waitUntil([this] { return closed_; }, 5s); }
    // The answer, when one whole answer frame came.
    std::optional<InstanceReply> reply() const {
        InstanceFrameReader reader;
        if (reader.append(answer_) != InstanceFrameReader::State::complete) return std::nullopt;
        return decodeInstanceReply(reader.payload());
    }

private:
    QLocalSocket socket_;
    std::string answer_;
    bool connected_ = false;
    bool closed_ = false;
};

class InstanceServerTest : public ::testing::Test {
protected:
    // Call this first in each test. The handler is in place before the event loop turns again, so
    // no message can arrive ahead of it.
    void listen(uid_t trustedUser = ::getuid()) {
        server = std::make_unique<InstanceServer>(path, trustedUser, clock);
        server->setHandler([this](InstanceMessage message) { received.push_back(std::move(message)); });
    }

    QTemporaryDir temporary;
    QString path = temporary.path() + QStringLiteral("/instance.socket");
    // Stands still unless a test advances it. It is declared before the server that is given it,
    // so it is destroyed after it.
    nuvlo::runtime::ManualClock clock;
    std::unique_ptr<InstanceServer> server;
    std::vector<InstanceMessage> received;
};

TEST_F(InstanceServerTest, AcceptsOnlyWholeWellFormedMessagesWithinTheCap) {
    listen();
    struct Case {
        const char* what;
        std::string bytes;
        bool accepted;
    };
    std::string oversizedHeader(4, '\0');
    oversizedHeader[1] = 0x01;  // 65536 bytes, one more than allowed
    oversizedHeader[3] = 0x01;
    const Case cases[] = {
        {"a message", frameOf(R"({"version":1,"arguments":["nuvlocapture://callback?token=t"]})"), true},
        {"a length beyond the cap", oversizedHeader + std::string(100, 'x'), false},
        {"text that is not JSON", frameOf("{not json"), false},
        {"another version", frameOf(R"({"version":2,"arguments":["--capture"]})"), false},
        {"arguments that are not texts", frameOf(R"({"version":1,"arguments":[["--capture"]]})"), false},
    };
    for (const Case& c : cases) {
        RawClient client(path);
        ASSERT_TRUE(client.connected()) << c.what;
        client.send(c.bytes);
        // The server closes after answering, so once the connection is closed the answer is whole.
        ASSERT_TRUE(client.waitForClose()) << c.what;
        const auto reply = client.reply();
        // A refused message still gets an answer, one with accepted set to false.
        ASSERT_TRUE(reply.has_value()) << c.what;
        EXPECT_EQ(reply->accepted, c.accepted) << c.what;
    }
    spin(50ms);
    // Of the five cases only the well-formed one may reach the handler.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received.front().arguments, std::vector<std::string>{"nuvlocapture://callback?token=t"});
}

TEST_F(InstanceServerTest, AMessageThatNeverCompletesIsRefusedAtTheReadLimit) {
    listen();
    RawClient client(path);
    ASSERT_TRUE(client.connected());
    const std::string frame = frameOf(R"({"version":1,"arguments":["--capture"]})");
    // A byte now and then keeps it from being silent, but not beyond the read limit.
    client.send(frame.substr(0, frame.size() - 8));
    // Lets the server take the bytes in before the clock moves, so that they count as sent at the
    // earlier time.
    spin(50ms);
    for (std::size_t i = frame.size() - 8; i < frame.size() - 2; ++i) {
        clock.advance(800ms);
        client.send(frame.substr(i, 1));
        spin(50ms);
    }
    EXPECT_FALSE(client.reply().has_value());  // 4.8 s in
    // Six steps of 800 ms make 4.8 s; these 200 ms complete the 5 s at which the server gives up.
    clock.advance(200ms);
    ASSERT_TRUE(client.waitForClose());
    ASSERT_TRUE(client.reply().has_value());
    EXPECT_FALSE(client.reply()->accepted);
    // The missing end comes too late: the connection is closed, and the message must not be put
    // together after all.
    client.send(frame.substr(frame.size() - 2));
    spin(50ms);
    EXPECT_TRUE(received.empty());
}

TEST_F(InstanceServerTest, AFloodOfSilentConnectionsHoldsAtMostTheCapAndALaterStartIsStillHeard) {
    listen();
    std::vector<std::unique_ptr<RawClient>> flood;
    for (int i = 0; i < 60; ++i) {
        flood.push_back(std::make_unique<RawClient>(path));
        spin(2ms);
        // Checked after every new connection, because the cap has to hold during the flood and not
        // just at its end.
        ASSERT_LE(server->openConnections(), InstanceServer::kMaxClients);
    }
    RawClient later(path);
    ASSERT_TRUE(later.connected());
    later.send(frameOf(R"({"version":1,"arguments":["--capture"]})"));
    // The clock has not moved since the flood began, so this answer cannot depend on silent
    // connections timing out.
    ASSERT_TRUE(later.waitForClose());
    ASSERT_TRUE(later.reply().has_value());
    EXPECT_TRUE(later.reply()->accepted);

    // Silent ones go after the idle limit, well before the read limit.
    spin(50ms);
    // Some silent connections must still be open here, or the zero below would say nothing about
    // the idle limit.
    EXPECT_GT(server->openConnections(), 0u);
    clock.advance(1s);
    spin(50ms);
    EXPECT_EQ(server->openConnections(), 0u);
    spin(50ms);
    ASSERT_EQ(received.size(), 1u);
}

TEST_F(InstanceServerTest, StartsThatHaveBegunTheirMessageAreNeverCutOffAndLaterOnesWaitTheirTurn) {
    listen();
    // As many slow starts as the cap allows, each with the first bytes of its message sent.
    std::vector<std::string> frames;
    std::vector<std::unique_ptr<RawClient>> slow;
    for (std::size_t i = 0; i < InstanceServer::kMaxClients; ++i) {
        // For i = 3 the pieces join to {"version":1,"arguments":["slow-3"]}.
        frames.push_back(frameOf(R"({"version":1,"arguments":["slow-)" + std::to_string(i) + R"("]})"));
        slow.push_back(std::make_unique<RawClient>(path));
        ASSERT_TRUE(slow.back()->connected());
        // Six bytes are the 4-byte header and the first two of the payload, so each connection
        // counts as having begun.
        slow.back()->send(frames.back().substr(0, 6));
    }
    ASSERT_TRUE(waitUntil([&] { return server->openConnections() == InstanceServer::kMaxClients; }));
    spin(50ms);

    // A later start waits in the listen queue instead of closing one of them.
    RawClient later(path);
    // The system completes a connection as soon as it is in the listen queue, so being connected
    // does not mean the server has accepted it.
    ASSERT_TRUE(later.connected());
    later.send(frameOf(R"({"version":1,"arguments":["later"]})"));
    spin(100ms);
    EXPECT_EQ(server->openConnections(), InstanceServer::kMaxClients);
    // No answer yet: all places are held by connections that may not be closed to make room.
    EXPECT_FALSE(later.reply().has_value());

    // Past the idle limit, which holds only until the first byte, the slow ones finish.
    clock.advance(2s);
    spin(50ms);
    EXPECT_TRUE(received.empty());
    for (std::size_t i = 0; i < slow.size(); ++i) slow[i]->send(frames[i].substr(6));
    for (auto& client : slow) {
        ASSERT_TRUE(client->waitForClose());
        ASSERT_TRUE(client->reply().has_value());
        EXPECT_TRUE(client->reply()->accepted);
    }
    // Each finished connection frees a place, and the waiting one is then accepted and served.
    ASSERT_TRUE(later.waitForClose());
    ASSERT_TRUE(later.reply().has_value());
    EXPECT_TRUE(later.reply()->accepted);
    spin(50ms);
    // Every slow start and the later one arrived, none lost and none twice.
    EXPECT_EQ(received.size(), InstanceServer::kMaxClients + 1);
}

// A connection made with the system's calls, so it needs no more than one descriptor.
int rawConnect(const QString& path) {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The path must be shorter than sun_path, as the copy does not check it. The zeroed structure
    // supplies the terminating null.
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

TEST_F(InstanceServerTest, RunningOutOfDescriptorsNeverStopsTheListener) {
    listen();
    // The process may open only one more descriptor: the client's end takes it, and the
    // server's accept fails for want of one.
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    // The system hands out the lowest free number, so opening and closing a file reveals which one
    // comes next.
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit tight = original;
    // The limit is one above the highest number allowed. If 20 is the lowest free one, a limit of
    // 21 leaves room for descriptor 20 alone.
    tight.rlim_cur = static_cast<rlim_t>(lowestFree) + 1;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    const int client = rawConnect(path);
    // Gives the server the chance to try its accept while no descriptor is left.
    spin(50ms);
    // Lifted before the result of the connection is asserted, so that a failure there does not
    // leave the whole process short of descriptors. Only the soft limit was lowered, and it can be
    // raised again without privileges.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &original), 0);
    ASSERT_GE(client, 0);

    // Still listening, with its socket file in place, and it takes the waiting connection once
    // it can.
    EXPECT_TRUE(QFile::exists(path));
    const std::string frame = frameOf(R"({"version":1,"arguments":["--capture"]})");
    // Works before the server has accepted, because the system keeps the bytes for the waiting
    // connection.
    ASSERT_EQ(::write(client, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    // The retry runs on the manual clock and would not come without this step.
    clock.advance(InstanceServer::kAcceptRetryDelay);
    ASSERT_TRUE(waitUntil([&] { return !received.empty(); }, 2s));
    EXPECT_EQ(received.front().arguments, std::vector<std::string>{"--capture"});
    ::close(client);

    // A connection made afterwards goes through the normal way, so the listener has recovered
    // fully and not just for the one that waited.
    RawClient another(path);
    ASSERT_TRUE(another.connected());
    another.send(frame);
    ASSERT_TRUE(another.waitForClose());
    ASSERT_TRUE(another.reply().has_value());
    EXPECT_TRUE(another.reply()->accepted);
}

TEST_F(InstanceServerTest, ConnectionsOfOtherUsersAreClosedUnheard) {
    listen(kOtherUser);  // plays a server whose user is not ours
    RawClient client(path);
    ASSERT_TRUE(client.connected());
    client.send(frameOf(R"({"version":1,"arguments":["--capture"]})"));
    ASSERT_TRUE(client.waitForClose());
    // Unlike a malformed message, which is answered with a refusal, a connection from another user
    // gets no answer at all.
    EXPECT_FALSE(client.reply().has_value());
    spin(50ms);
    EXPECT_TRUE(received.empty());
}

// --- the folder and the socket file ----------------------------------------------------------------

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

TEST(RuntimeDirectory, FolderIsMadePrivateAndOnlyOursIsTrusted) {
    QTemporaryDir temporary;
    const QString fresh = temporary.path() + QStringLiteral("/fresh");
    ensurePrivateDirectory(fresh, ::getuid());
    EXPECT_EQ(modeOf(fresh) & 0777, 0700u);

    const QString open = temporary.path() + QStringLiteral("/open");
    ASSERT_EQ(::mkdir(QFile::encodeName(open).constData(), 0777), 0);
    // mkdir takes the umask away from the mode it is given, so the open permissions have to be set
    // explicitly.
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    // An existing folder of ours with a wider mode is tightened, not refused.
    ensurePrivateDirectory(open, ::getuid());
    EXPECT_EQ(modeOf(open) & 0777, 0700u);

    const QString link = temporary.path() + QStringLiteral("/link");
    // The target is a folder that passed above, so a refusal can only come from the link itself.
    ASSERT_EQ(::symlink(QFile::encodeName(fresh).constData(), QFile::encodeName(link).constData()), 0);
    const QString plainFile = temporary.path() + QStringLiteral("/file");
    QFile(plainFile).open(QIODevice::WriteOnly);

    struct Refused {
        QString path;
        uid_t owner;
    };
    // A link, a plain file, and a proper folder checked against another owner: in each case the
    // function has to throw and must not repair or replace what it finds.
    for (const Refused& refused : {Refused{link, ::getuid()}, Refused{plainFile, ::getuid()}, Refused{fresh, kOtherUser}}) {
        try {
            ensurePrivateDirectory(refused.path, refused.owner);
            ADD_FAILURE() << "trusted " << refused.path.toStdString();
        } catch (const SingleInstanceError& error) {
            EXPECT_EQ(error.kind(), SingleInstanceError::Kind::untrustedDirectory) << error.what();
        }
    }
}

TEST(RuntimeDirectory, OnlyASocketOfOursCounts) {
    QTemporaryDir temporary;
    const QString socketPath = temporary.path() + QStringLiteral("/instance.socket");
    // A missing socket is an ordinary answer, false, and not an error: no instance has been
    // started yet.
    EXPECT_FALSE(ownSocketExists(socketPath, ::getuid()));

    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(socketPath);
    std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
    // Binding creates the socket file, and closing the descriptor leaves it there. Nobody listens
    // on it, yet it counts, since the function looks at the kind and owner of the file.
    ASSERT_EQ(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(descriptor);
    EXPECT_TRUE(ownSocketExists(socketPath, ::getuid()));
    EXPECT_THROW(ownSocketExists(socketPath, kOtherUser), SingleInstanceError);

    const QString plainFile = temporary.path() + QStringLiteral("/file");
    QFile(plainFile).open(QIODevice::WriteOnly);
    // Something of ours that is not a socket is an error too, so that it is not confused with the
    // path being free.
    EXPECT_THROW(ownSocketExists(plainFile, ::getuid()), SingleInstanceError);
}

}  // namespace
