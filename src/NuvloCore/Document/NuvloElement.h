#pragma once

// One inline run of a block's content, of any kind: the node of the inline tree. Its wire form
// is its kind's flat object; the "type" code selects the kind on decoding, and a code this
// program does not know keeps the object as an unsupported element.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Document/BackgroundColoredElement.h"
#include "NuvloCore/Document/BoldElement.h"
#include "NuvloCore/Document/ColoredElement.h"
#include "NuvloCore/Document/ColoredElementValue.h"
#include "NuvloCore/Document/ElementType.h"
#include "NuvloCore/Document/EmbedElement.h"
#include "NuvloCore/Document/ImageElement.h"
#include "NuvloCore/Document/ImageElementValue.h"
#include "NuvloCore/Document/InlineCodeElement.h"
#include "NuvloCore/Document/LinkElement.h"
#include "NuvloCore/Document/NestableElement.h"
#include "NuvloCore/Document/TextElement.h"
#include "NuvloCore/Document/URLElement.h"
#include "NuvloCore/Document/UnsupportedElement.h"
#include "NuvloCore/Document/UserElement.h"

namespace nuvlo::core {

class Hasher;

class NuvloElement {
public:
    using ElementType = element::ElementType;
    using ImageElementValue = element::ImageElementValue;
    using ImageData = element::ImageData;
    using LocalImageData = element::LocalImageData;
    using ColoredElementValue = element::ColoredElementValue;
    using BackgroundColoredElementValue = element::BackgroundColoredElementValue;
    using TextElement = element::TextElement;
    using ImageElement = element::ImageElement;
    using UserElement = element::UserElement;
    using NestableElement = element::NestableElement;
    using URLElement = element::URLElement;
    using EmbedElement = element::EmbedElement;
    using ColoredElement = element::ColoredElement;
    using BackgroundColoredElement = element::BackgroundColoredElement;
    using LinkElement = element::LinkElement;
    using BoldElement = element::BoldElement;
    using InlineCodeElement = element::InlineCodeElement;
    using UnsupportedElement = element::UnsupportedElement;

    // The cases, numbered as the payload alternatives below (the number takes part in hashing).
    enum class Case { text, image, user, nestable, url, embed, colored, backgroundColored, link, unsupported };
    using Payload = std::variant<TextElement, ImageElement, UserElement, NestableElement, URLElement, EmbedElement,
                                 ColoredElement, BackgroundColoredElement, LinkElement, UnsupportedElement>;

    template <class Kind>
        requires std::is_constructible_v<Payload, Kind&&> && (!std::is_same_v<std::decay_t<Kind>, NuvloElement>)
    NuvloElement(Kind&& payload) : payload_(std::forward<Kind>(payload)) {}

    Case kind() const noexcept { return static_cast<Case>(payload_.index()); }
    const Payload& payload() const noexcept { return payload_; }
    Payload& payload() noexcept { return payload_; }
    // The payload when it is of that kind, else nullptr.
    template <class Kind>
    const Kind* as() const noexcept {
        return std::get_if<Kind>(&payload_);
    }
    template <class Kind>
    Kind* as() noexcept {
        return std::get_if<Kind>(&payload_);
    }

    const std::string& id() const noexcept;
    // The code it was decoded or built with, whatever the case; nothing for an unsupported element.
    std::optional<ElementType> type() const noexcept;
    // Its own text, or for nestable and coloured runs the text of their children; a link gives
    // its stored text, not its children's; an unsupported element has none.
    std::string text() const;
    std::string description() const { return text(); }
    // The children of nestable, coloured, background-coloured and link runs; nullptr otherwise.
    const std::vector<NuvloElement>* elements() const noexcept;

    bool operator==(const NuvloElement&) const;
    void hashInto(Hasher& hasher) const;

private:
    Payload payload_;
};

// The texts of the elements joined end to end, to any depth.
std::string textOf(const std::vector<NuvloElement>& elements);

// A list of one plain text element with a fresh id.
std::vector<NuvloElement> makeTextElements(std::string text);

}  // namespace nuvlo::core
NUVLO_DECLARE_TEXT_CODER(nuvlo::core::NuvloElement);

template <>
struct std::hash<nuvlo::core::NuvloElement> {
    std::size_t operator()(const nuvlo::core::NuvloElement& element) const;
};
