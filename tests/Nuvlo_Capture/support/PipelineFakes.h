#pragma once

// Stand-ins for what the capture queue talks to: the workspace store's conversation, the text
// recogniser, the object storage and the desktop's notifications. Each records what it was asked.

#include <QImage>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Nuvlo_Capture/Posting/CaptureConversationStore.h"
#include "Nuvlo_Capture/Posting/CaptureUploader.h"
#include "Nuvlo_Capture/Recognition/TextRecognizer.h"
#include "NuvloRuntime/Clock.h"
#include "PlatformGui/Notifications/Notifications.h"

namespace nuvlo::testing {

class FakeConversationStore final : public capture::CaptureConversationStore {
public:
    struct SentMessage {
        Message message;
        std::string agentConfigID;
        ConversationType conversationType;
        std::string workspaceID, groupID, memberID;
        bool isTeamGroup;
    };

    std::optional<core::UserInfo> user;
    bool connected = true;
    std::map<std::string, Messages> conversations;
    runtime::ChangeSignal signal;
    std::vector<SentMessage> sent;
    // The agent's reply; an error thrown instead when `sendError` is set.
    std::string reply = "[Your post](https://web.test/posts/1)";
    std::function<void()> sendError;

    std::optional<core::UserInfo> signedInUser() const override { return user; }
    bool isAIAgentSocketConnected() const override { return connected; }
    Messages messages(const std::string& agentConfigID) const override {
        const auto found = conversations.find(agentConfigID);
        return found == conversations.end() ? Messages::notRequested() : found->second;
    }
    bool mutateMessages(const std::string& agentConfigID, const std::function<void(std::vector<Message>&)>& change) override {
        const auto found = conversations.find(agentConfigID);
        if (found == conversations.end() || !found->second.data()) return false;
        found->second.mutateData(change);
        signal.notify();
        return true;
    }
    runtime::ChangeSignal& changed() override { return signal; }
    // What the service holds: every message sent, unless `serviceMessages` says otherwise.
    std::optional<std::vector<Message>> serviceMessages;
    QCoro::Task<std::vector<Message>> recentMessages(std::string) override {
        std::vector<Message> held;
        if (serviceMessages) {
            held = *serviceMessages;
        } else {
            for (const SentMessage& one : sent) held.push_back(one.message);
        }
        co_return held;
    }
    QCoro::Task<std::string> sendAIMessage(Message message, std::string agentConfigID, ConversationType conversationType,
                                           std::string workspaceID, std::string groupID, std::string memberID,
                                           bool isTeamGroup) override {
        sent.push_back({message, agentConfigID, conversationType, workspaceID, groupID, memberID, isTeamGroup});
        // The store's own rule: replace the copy held under the same ID, else append.
        mutateMessages(agentConfigID, [&](std::vector<Message>& messages) {
            for (Message& held : messages) {
                if (held.messageID == message.messageID) {
                    held = message;
                    return;
                }
            }
            messages.push_back(message);
        });
        if (sendError) sendError();
        // A copy: QCoro moves from what co_return is given, even from a member.
        std::string answer = reply;
        co_return answer;
    }

    void signIn(std::string userID = "user-1") {
        core::UserInfo info;
        info.user.id = std::move(userID);
        info.user.name = "Tester";
        user = info;
    }
    void loadConversation(const std::string& agentConfigID, std::vector<Message> messages = {}) {
        conversations[agentConfigID] = Messages::loaded(std::move(messages));
        signal.notify();
    }
    const std::vector<Message>& held(const std::string& agentConfigID) const {
        static const std::vector<Message> none;
        const auto found = conversations.find(agentConfigID);
        return found != conversations.end() && found->second.data() ? *found->second.data() : none;
    }
};

// Reads each image's text from a table keyed by the image's width; a width missing from the table
// is a recognition error. Each read takes one tick of the clock it is given.
class FakeRecognizer final : public capture::TextRecognizer {
public:
    explicit FakeRecognizer(runtime::Clock& clock) : clock_(clock) {}
    std::map<int, std::string> textByWidth;
    std::vector<int> read;  // widths, in the order read
    std::function<void()> onRead;
    int releases = 0;  // calls of releaseEngines()

    int preparations = 0;  // calls of prepareEngines()

    void releaseEngines() override { ++releases; }
    void prepareEngines() override { ++preparations; }

    QCoro::Task<std::string> recognize(QImage image) override {
        co_await runtime::sleepFor(clock_, std::chrono::milliseconds(50));
        read.push_back(image.width());
        if (onRead) onRead();
        const auto found = textByWidth.find(image.width());
        if (found == textByWidth.end()) throw capture::TextRecognitionError("unreadable");
        co_return found->second;
    }

private:
    runtime::Clock& clock_;
};

class StorageFailure final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FakeUploader final : public capture::CaptureUploader {
public:
    struct Upload {
        QByteArray data;
        std::vector<std::string> fileTypeValues;
        std::string extension;
        // The object key the file type makes now (fixed when the queue fixed its time).
        std::string key;
    };
    std::vector<Upload> uploads;
    // The upload with this index (from 0) fails.
    std::optional<std::size_t> failAt;
    std::string host = "https://assets.test/";

    QCoro::Task<QUrl> upload(QByteArray data, aws::FileType fileType, std::string fileExtension) override {
        const std::size_t index = uploads.size();
        uploads.push_back({data, fileType.values(), fileExtension, fileType.objectKey(runtime::Date::now(), fileExtension)});
        if (failAt && *failAt == index) throw StorageFailure("The bucket refused the upload.");
        co_return QUrl(QString::fromStdString(host + "upload/" + std::to_string(index) + "/" + fileType.values().back() + "." +
                                              fileExtension));
    }
};

class RecordingNotifications final : public platformgui::Notifications {
public:
    std::vector<platformgui::Notification> sent;
    QCoro::Task<bool> isAvailable() override { co_return true; }
    QCoro::Task<std::uint32_t> send(platformgui::Notification notification) override {
        sent.push_back(std::move(notification));
        co_return static_cast<std::uint32_t>(sent.size());
    }
    void setActivationHandler(std::function<void(const std::map<std::string, std::string>&)>) override {}
};

}  // namespace nuvlo::testing
