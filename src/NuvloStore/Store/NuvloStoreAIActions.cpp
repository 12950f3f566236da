// The AI assistant's actions: connecting the agent socket, the agents, starting a conversation,
// paging its messages, sending, applying the agent's pushed updates, clearing and the tool.
// Every result is checked against the store's generation, so an answer that arrives after a
// sign-out or reset never lands in the fresh state.

#include <spdlog/spdlog.h>

#include <boost/json/array.hpp>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <unordered_set>

#include "NuvloStore/AIAgentSocket/NuvloAIAgentSocketClient.h"
#include "NuvloStore/Store/ListLoading.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "OrvaneEssentials/Collections.h"

namespace nuvlo::store {

namespace {

using Messages = std::vector<NuvloStore::AIMessage>;
using MessagesState = orvane::essentials::Loadable<Messages>;

// Gives null both when the agent has no entry and when its entry holds no data yet (a first load,
// or one that failed without any); an empty list still gives a pointer. The pointer leads into the
// state's own map, so callers use or copy it before they change the state or wait.
const Messages* heldMessages(const AIAgentState& state, const std::string& agentConfigID) {
    const auto entry = state.conversationMessages.find(agentConfigID);
    if (entry == state.conversationMessages.end() || !entry->second.data()) return nullptr;
    return &*entry->second.data();
}

// The newest page replaces what was held, except that messages which arrived or changed while
// the page was requested (pushed updates) are newer than the page: they win over the page's copy
// and are kept when the page does not hold them yet.
Messages mergedRefresh(Messages page, const Messages& before, const Messages& now) {
    // Example: held before the request [A, B], held now [A, B2, C] where B2 is B with new content,
    // page [A, B]. A is skipped as unchanged, B2 overwrites the page's B and C is appended, which
    // gives [A, B2, C].
    for (const auto& message : now) {
        const auto old = std::find_if(before.begin(), before.end(),
                                      [&](const auto& held) { return held.messageID == message.messageID; });
        // Skipping unchanged messages is also what lets the page replace the list: a message that
        // was held before, has not changed and is not in the page drops out of the result.
        if (old != before.end() && *old == message) continue;  // unchanged since the request
        const auto inPage = std::find_if(page.begin(), page.end(),
                                         [&](const auto& listed) { return listed.messageID == message.messageID; });
        if (inPage != page.end()) {
            *inPage = message;
        } else {
            page.push_back(message);
        }
    }
    return page;
}

}  // namespace

// Formats a date as the UTC text the service pages by, with six digits of microseconds, in the
// form 1970-01-01T00:00:02.000000+0000.
std::string NuvloStore::aiCursorText(runtime::Date date) {
    const double seconds = date.secondsSince1970();
    // floor rather than truncation keeps the fraction at zero or above for dates before 1970:
    // -0.25 seconds splits into -1 and 750000 microseconds, which is 23:59:59.750000 of the day
    // before.
    const double whole = std::floor(seconds);
    auto micros = static_cast<long long>(std::llround((seconds - whole) * 1e6));
    auto time = static_cast<std::time_t>(whole);
    // Rounding can fill up a whole second: 1.9999997 gives 1 and 1000000 microseconds, which would
    // print seven digits. The carry turns it into second 2 with 0 microseconds.
    if (micros >= 1'000'000) {
        micros -= 1'000'000;
        time += 1;
    }
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06d+0000", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(micros));
    return text;
}

// Throws when the agent has no conversation, so callers either let the error through or settle
// their own state first. startAIConversation is what files an ID here.
std::string NuvloStore::aiConversationID(const std::string& agentConfigID) const {
    const auto& ids = aiAgentState.get().conversationIDs;
    const auto found = ids.find(agentConfigID);
    if (found == ids.end()) {
        throw NuvloStoreError::aiAgentError({NuvloStoreError::AIAgentError::Kind::invalidConversationID, std::nullopt});
    }
    return found->second;
}

void NuvloStore::connectAIAgentSocket(bool force, bool log) {
    const auto* user = signedInUser();
    if (!user || !user->token) return;
    auto& client = *aiAgentSocket_;
    // Without force, just a socket that is already connected is left alone; a client that has a
    // socket in some other status is connected anew with the current token.
    if (client.socket() && client.status() == NuvloAIAgentSocketClient::Status::connected && !force) return;
    client.connect(*user->token, log);
}

QCoro::Task<void> NuvloStore::loadAIAgents() {
    const auto generation = generation_;
    try {
        auto listing = aiAgentSocket_->listPublishedAgentConfigs();
        auto agents = co_await std::move(listing);
        // Must come before the state is touched. It throws inside the try, so an answer from
        // before a reset reaches publish with the old generation instead of filling the new state.
        ensureCurrent(generation);
        aiAgentState.modify([&](AIAgentState& state) { state.agents = std::move(agents); });
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

// Starts a conversation for the agent and files its ID. Several starts for one agent may overlap,
// so each takes a number from conversationStarts_, and the numbers, not the order of the answers,
// decide which conversation stays.
QCoro::Task<void> NuvloStore::startAIConversation(std::string workspaceID, std::string memberID,
                                                  std::string agentConfigID, std::vector<core::GroupData> groups) {
    const auto generation = generation_;
    StartConversationPayload payload{std::move(workspaceID), std::move(memberID), agentConfigID, {}};
    payload.channels.reserve(groups.size());
    for (const auto& group : groups) {
        using Type = StartConversationPayload::Channel::ChannelType;
        // Any belongTo other than "team" is sent as a personal channel.
        payload.channels.push_back({group.groupID, group.name, group.belongTo == "team" ? Type::team : Type::personal});
    }
    std::string conversationID;
    // Counted before the request goes out, so that a start which fails later can tell whether
    // another one was made after it.
    const std::uint64_t start = ++conversationStarts_[agentConfigID].made;
    try {
        auto starting = aiAgentSocket_->startConversationInWorkspace(std::move(payload));
        conversationID = co_await std::move(starting);
    } catch (...) {
        // Only the newest start may take the conversation away: a newer one that succeeded (or is
        // still on its way) decides which conversation the agent has.
        if (generation == generation_ && conversationStarts_[agentConfigID].made == start) {
            aiAgentState.modify([&](AIAgentState& state) { state.conversationIDs.erase(agentConfigID); });
        }
        throw;
    }
    ensureCurrent(generation);
    // Looked up again after the wait instead of keeping a reference across it, as other starts may
    // have changed the map meanwhile.
    auto& starts = conversationStarts_[agentConfigID];
    // Example: starts 1 and 2 are under way and 2 answers first, so applied becomes 2. When 1
    // answers, 2 > 1 and its conversation is ignored. In the usual order 1 is applied first and
    // then replaced by 2.
    if (starts.applied > start) co_return;  // a newer start already gave the agent its conversation
    starts.applied = start;
    aiAgentState.modify([&](AIAgentState& state) {
        state.conversationIDs.insert_or_assign(agentConfigID, conversationID);
        // Messages held from before stay: the conversation's history is the service's to page.
        auto& entry = state.conversationMessages[agentConfigID];
        // Leaves a loaded entry even when nothing was held. upsertAIMessage needs a list to store
        // into and sendAIMessageAcknowledgement refuses to send without an entry. It also ends a
        // loading state left by a load for the previous conversation, which will not settle the
        // entry itself.
        entry = MessagesState::loaded(entry.data().value_or(Messages{}));
    });
}

// The variant for callers that do not handle errors: a failure goes to the store's published
// error, tied to the generation in which the call was made.
QCoro::Task<void> NuvloStore::startAIConversationPublishingError(std::string workspaceID, std::string memberID,
                                                                 std::string agentConfigID,
                                                                 std::vector<core::GroupData> groups) {
    const auto generation = generation_;
    try {
        auto starting = startAIConversation(std::move(workspaceID), std::move(memberID), std::move(agentConfigID),
                                            std::move(groups));
        co_await std::move(starting);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

// Loads one page of the agent's conversation. A refresh asks for the newest page and merges it
// with pushed updates; older asks for the page before the oldest held message and puts it in
// front. Errors are thrown, and the list is settled first unless the load was silent or has been
// overtaken.
QCoro::Task<void> NuvloStore::loadAIConversationMessages(std::string agentConfigID, LoadMoreOption option,
                                                         bool silent) {
    const auto generation = generation_;
    // Read before the list is marked as loading, so an agent without a conversation throws here
    // and leaves no list stuck in that state.
    const std::string conversationID = aiConversationID(agentConfigID);
    // The conversation's newest messages arrive as pushed updates: nothing to ask, nothing to wait for.
    if (option.kind == LoadMoreOption::Kind::newer) co_return;
    // The contains check matters because operator[] below would otherwise create an entry for an
    // agent that has none.
    if (!silent && aiAgentState.get().conversationMessages.contains(agentConfigID)) {
        aiAgentState.modify([&](AIAgentState& state) { state.conversationMessages[agentConfigID].setIsLoading(); });
    }
    ListConversationMessagesConfig request;
    request.limit = static_cast<std::int64_t>(kAIMessagePageSize);
    request.conversationID = conversationID;
    request.type = ListConversationMessagesConfig::ListType::chat;
    switch (option.kind) {
        case LoadMoreOption::Kind::newer:
        case LoadMoreOption::Kind::refresh:
            break;
        case LoadMoreOption::Kind::older:
            if (option.date) {
                // A date given by the caller wins over the oldest held message. With neither,
                // until stays unset and the request sets no upper bound.
                request.until = aiCursorText(*option.date);
            } else if (const auto* held = heldMessages(aiAgentState.get(), agentConfigID); held && !held->empty()) {
                // Lists run from oldest to newest, so the front message marks where the older page
                // ends.
                request.until = held->front().createAt;
            }
            break;
    }
    // Copied, not pointed to: the refresh compares this snapshot with the list as it is after the
    // wait to find what was pushed in between.
    const Messages before = [&] {
        const auto* held = heldMessages(aiAgentState.get(), agentConfigID);
        return held ? *held : Messages{};
    }();

    // The page belongs to the conversation it was asked of; the agent may have another one by the
    // time it arrives (a change of destination starts a new conversation).
    const auto stillSameConversation = [&] {
        const auto& ids = aiAgentState.get().conversationIDs;
        const auto found = ids.find(agentConfigID);
        return found != ids.end() && found->second == conversationID;
    };
    Messages page;
    try {
        auto listing = aiAgentSocket_->listConversationMessages(std::move(request));
        page = co_await std::move(listing);
    } catch (...) {
        const auto failure = std::current_exception();
        // A load the list showed as loading never stays so.
        if (!silent && generation == generation_ && stillSameConversation()) {
            // Skipped when the agent has moved on to another conversation, because the entry then
            // belongs to that one and this failure says nothing about it.
            aiAgentState.modify([&](AIAgentState& state) { detail::settleFailure(state.conversationMessages, agentConfigID, failure); });
        }
        throw;
    }
    ensureCurrent(generation);
    if (!stillSameConversation()) co_return;  // the newer conversation's start settled its list

    aiAgentState.modify([&](AIAgentState& state) {
        // A full page counts as a sign of more. If the history ends exactly at a page boundary
        // this is true once too often, and the next, empty page turns it to false.
        state.hasMoreConversationMessages.insert_or_assign(agentConfigID, page.size() >= kAIMessagePageSize);
        const auto entry = state.conversationMessages.find(agentConfigID);
        if (entry == state.conversationMessages.end()) return;
        if (option.kind == LoadMoreOption::Kind::refresh) {
            // Taken before the assignment below overwrites the entry. Data can be absent here when
            // the first load is still open, and then the page stands as it came.
            const Messages now = entry->second.data().value_or(Messages{});
            entry->second = MessagesState::loaded(mergedRefresh(std::move(page), before, now));
            return;
        }
        entry->second.update([&](std::optional<Messages>& held) {
            if (!held) return;  // nothing to page onto: the entry fails as not found
            Messages combined = std::move(page);
            // The page goes in front because it is older. Page [1, 2, 3] and held [3, 4] combine
            // to [1, 2, 3, 3, 4], and removing duplicates leaves [1, 2, 3, 4] with the held copy
            // of 3.
            combined.insert(combined.end(), held->begin(), held->end());
            // A message already held keeps its place and content.
            *held = orvane::essentials::removingDuplicateIDs(combined, true);
        });
    });
}

// Also publishes the error for an agent without a conversation, since that is thrown inside the
// awaited task.
QCoro::Task<void> NuvloStore::loadAIConversationMessagesPublishingError(std::string agentConfigID,
                                                                        LoadMoreOption option, bool silent) {
    const auto generation = generation_;
    try {
        auto loading = loadAIConversationMessages(std::move(agentConfigID), option, silent);
        co_await std::move(loading);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

// Replaces the message with the same ID in place or appends it. The result is true only for a
// replacement; false means either that it was appended or that there was no list to store into.
bool NuvloStore::upsertAIMessage(const std::string& agentConfigID, const AIMessage& message) {
    const auto* held = heldMessages(aiAgentState.get(), agentConfigID);
    if (!held) return false;  // no list to store into: not requested, or loading/failed without one
    // Decided before the change, since afterwards the message is always found. The pointer held is
    // not used again once the state is modified.
    const bool known = std::any_of(held->begin(), held->end(),
                                   [&](const auto& candidate) { return candidate.messageID == message.messageID; });
    aiAgentState.modify([&](AIAgentState& state) {
        state.conversationMessages[agentConfigID].mutateData([&](Messages& messages) {
            const auto found = std::find_if(messages.begin(), messages.end(),
                                            [&](const auto& candidate) { return candidate.messageID == message.messageID; });
            if (found != messages.end()) {
                *found = message;
            } else {
                messages.push_back(message);
            }
        });
    });
    return known;
}

void NuvloStore::markAIMessageFailed(const std::string& agentConfigID, const std::string& messageID) {
    const auto* held = heldMessages(aiAgentState.get(), agentConfigID);
    // Checked up front so that the state is not modified, and its observers not disturbed, when
    // there is no such message.
    if (!held || std::none_of(held->begin(), held->end(), [&](const auto& m) { return m.messageID == messageID; })) {
        return;
    }
    aiAgentState.modify([&](AIAgentState& state) {
        state.conversationMessages[agentConfigID].mutateData([&](Messages& messages) {
            const auto found = std::find_if(messages.begin(), messages.end(),
                                            [&](const auto& m) { return m.messageID == messageID; });
            if (found != messages.end()) found->status = AIMessage::Status::error;
        });
    });
}

// Sends a message and returns the items of the service's acknowledgement. The message is listed
// before the request goes out and turns to the error status if the request fails, so it stays
// visible either way.
QCoro::Task<boost::json::array> NuvloStore::sendAIMessageAcknowledgement(
    AIMessage message, std::string agentConfigID, AIConversationType conversationType, std::string workspaceID,
    std::string groupID, std::string memberID, bool isTeamGroup) {
    const auto generation = generation_;
    // Copied because message is moved into the payload below, while the failure path still needs
    // the ID.
    const std::string messageID = message.messageID;
    std::string conversationID;
    try {
        conversationID = aiConversationID(agentConfigID);
        // An ID alone is not enough: without an entry for the agent there would be no list to show
        // the message in. Both failures mark a message that is already listed, as on a resend, and
        // leave the list alone otherwise.
        if (!aiAgentState.get().conversationMessages.contains(agentConfigID)) {
            throw NuvloStoreError::aiAgentError({NuvloStoreError::AIAgentError::Kind::emptyConversationSession, {}});
        }
    } catch (...) {
        markAIMessageFailed(agentConfigID, messageID);
        throw;
    }
    // Has to run before message is moved from. A resend under the same ID replaces the failed copy
    // instead of adding a second one.
    upsertAIMessage(agentConfigID, message);
    NewMessagePayload payload{std::move(conversationID), std::move(message), conversationType, std::move(workspaceID),
                              std::move(groupID),        std::move(memberID), isTeamGroup};
    boost::json::array items;
    try {
        auto sending = aiAgentSocket_->newMessageAcknowledgement(std::move(payload));
        items = co_await std::move(sending);
    } catch (...) {
        // After a reset the lists belong to the fresh state, so the failure is thrown but not
        // marked there.
        if (generation == generation_) markAIMessageFailed(agentConfigID, messageID);
        throw;
    }
    ensureCurrent(generation);
    co_return items;
}

// Walks units, arguments and messages in the order they came, so of two updates to one message the
// later one stands. std::get requires the event to hold an UpdateMessage.
QCoro::Task<void> NuvloStore::handleAIAgentEvent(IncomingAIEvent event) {
    // The client hands events over on the main thread.
    for (const auto& unit : std::get<UpdateMessage>(event).units) {
        for (const auto& response : unit.arguments) {
            for (const auto& message : response.messages) applyAIMessageUpdate(message);
        }
    }
    co_return;
}

void NuvloStore::applyAIMessageUpdate(const AIMessage& message) {
    const std::string conversationID = message.conversationID.value_or(std::string{});
    const auto& ids = aiAgentState.get().conversationIDs;
    // The map leads from agent to conversation, but a pushed message names just its conversation,
    // so the owner is found by searching the values.
    const auto owner = std::find_if(ids.begin(), ids.end(), [&](const auto& entry) { return entry.second == conversationID; });
    if (owner == ids.end()) {
        logger_->debug("AI message {} of an unknown conversation dropped", message.messageID);
        return;
    }
    // Copied because owner points into the state, which upsertAIMessage is about to modify.
    const std::string agentConfigID = owner->first;
    if (!upsertAIMessage(agentConfigID, message)) return;  // a new message redraws through the state itself
    // Views that show a message's content learn of its change at most every tick per message;
    // the signal fires after the change, and on the state current at that moment.
    aiAgentState.get().messageHelper->enqueue(
        clock_,
        [this] { queueOnMain([this] { aiAgentState.get().updateMessagePublisher->notify(); }); },
        message.messageID);
}

// Empties the list at once and asks the service afterwards; if the service refuses, the list comes
// back and the error is published. The conversation ID stays, so the same conversation goes on.
QCoro::Task<void> NuvloStore::clearAIConversation(std::string agentConfigID) {
    const auto generation = generation_;
    const auto& all = aiAgentState.get().conversationMessages;
    // A copy of the whole entry, with its loading or failed state and not just its messages, so
    // restore puts back exactly what was shown. Without an entry there is nothing to clear or
    // restore.
    const auto kept = all.contains(agentConfigID) ? std::optional<MessagesState>(all.at(agentConfigID)) : std::nullopt;
    const auto restore = [&] {
        if (!kept) return;
        aiAgentState.modify([&](AIAgentState& state) { state.conversationMessages.insert_or_assign(agentConfigID, *kept); });
    };
    std::string conversationID;
    try {
        conversationID = aiConversationID(agentConfigID);
    } catch (...) {
        publish(std::current_exception(), generation);
        co_return;
    }
    if (kept) {
        aiAgentState.modify([&](AIAgentState& state) {
            state.conversationMessages[agentConfigID].mutateData([](Messages& messages) { messages.clear(); });
        });
    }
    try {
        auto clearing = aiAgentSocket_->clearConversation(ConversationConfig{conversationID});
        co_await std::move(clearing);
    } catch (...) {
        // The store was reset while waiting; restoring would bring the previous session's messages
        // into the fresh state.
        if (generation != generation_) co_return;
        restore();
        publish(std::current_exception(), generation);
    }
}

// Returns the tool's reply, or an empty string after a failure. The result alone does not tell a
// failure from an empty reply; the published error does.
QCoro::Task<std::string> NuvloStore::executeToolConfig(std::string toolInput) {
    const auto generation = generation_;
    try {
        auto running = aiAgentSocket_->executeToolConfig(ExecuteToolConfigPayload{std::string(kToolConfigID), std::move(toolInput)});
        std::string reply = co_await std::move(running);
        ensureCurrent(generation);
        co_return reply;
    } catch (...) {
        publish(std::current_exception(), generation);
    }
    co_return std::string{};
}

}  // namespace nuvlo::store
