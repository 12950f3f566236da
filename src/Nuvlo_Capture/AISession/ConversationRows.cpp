#include "Nuvlo_Capture/AISession/ConversationRows.h"

#include "NuvloCore/Identifier.h"

namespace nuvlo::capture {

std::vector<ConversationRows::Message> ConversationRows::displayedMessages(const Messages& messages,
                                                                           const std::map<QUuid, PostItem>& postItems) {
    std::vector<Message> result = messages.data().value_or(std::vector<Message>{});
    const PostItem* newest = nullptr;
    for (const auto& [id, item] : postItems) {
        if (!newest || newest->createdAt < item.createdAt) newest = &item;
    }
    if (!newest) return result;
    if (newest->status.kind == PostItem::Status::Kind::uploading) result.push_back(uploadingPlaceholder());
    // The agent may stay silent for long: the list says what it waits for.
    if (newest->status.kind == PostItem::Status::Kind::posting) result.push_back(uploadingPlaceholder(kAnswerText));
    return result;
}

ConversationRows::Message ConversationRows::uploadingPlaceholder(const char* text) {
    using Element = core::CardElement;
    Element::IconElement icon;
    icon.id = core::makeUUIDString();
    icon.args = core::CardElement::IconArgs{.icon = "loading", .color = std::nullopt, .size = std::nullopt};

    Element::GroupElement group;
    group.id = core::makeUUIDString();
    group.children = {Element{icon}, Element{Element::TextElement::withText(core::makeUUIDString(), text)}};

    core::ActionCard card;
    card.id = core::makeUUIDString();
    card.elements = {Element{group}};
    return Message::fromSystemCards({card}, std::string());
}

}  // namespace nuvlo::capture
