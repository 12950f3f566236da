#include "NuvloCore/AIAgent/CardElement.h"

#include <iostream>

#include "NuvloCore/Coding/Coder.h"
#include "NuvloCore/Coding/JSONText.h"

namespace nuvlo::core {

static_assert(ActionCardElement<CardElement::TextElement>);
static_assert(ActionCardElement<CardElement::ButtonElement>);
static_assert(ActionCardElement<CardElement::GroupElement>);
static_assert(ActionCardElement<CardElement::TextFieldElement>);
static_assert(ActionCardElement<CardElement::TextareaElement>);
static_assert(ActionCardElement<CardElement::LinkElement>);
static_assert(ActionCardElement<CardElement::AirImageElement>);
static_assert(ActionCardElement<CardElement::IconElement>);
static_assert(ActionCardElement<CardElement::TaskElement>);
static_assert(ActionCardElement<CardElement::NuvloContentElement>);
static_assert(ActionCardElement<CardElement::ToggleListElement>);

std::size_t CardElement::hashValue() const { return hashValues(value); }

}  // namespace nuvlo::core
namespace nuvlo::core::coding {

using Element = CardElement;
using ElementType = CardElement::ElementType;

namespace {

// The kind that each "type" selects; the same object then decodes as that kind.
Element decodeKind(ElementType type, const ValueReader& reader) {
    switch (type) {
        case ElementType::text: return {Coder<Element::TextElement>::decode(reader)};
        case ElementType::button: return {Coder<Element::ButtonElement>::decode(reader)};
        case ElementType::elements: return {Coder<Element::GroupElement>::decode(reader)};
        case ElementType::input: return {Coder<Element::TextFieldElement>::decode(reader)};
        case ElementType::textarea: return {Coder<Element::TextareaElement>::decode(reader)};
        case ElementType::link: return {Coder<Element::LinkElement>::decode(reader)};
        case ElementType::image: return {Coder<Element::ImageElement>::decode(reader)};
        case ElementType::icon: return {Coder<Element::IconElement>::decode(reader)};
        case ElementType::card: return {Coder<Element::NuvloContentElement>::decode(reader)};
        case ElementType::toggleList: return {Coder<Element::ToggleListElement>::decode(reader)};
        case ElementType::googleButton:
        case ElementType::editor:
        case ElementType::iconButton:
        case ElementType::loading:
        case ElementType::translator:
        case ElementType::task:
        case ElementType::dropdown:
        case ElementType::blocks: break;
    }
    // The service sends element types ahead of this client; one of them must not cost the
    // whole message, so it is kept as it came.
    std::cout << "invalid type " << rawValue(type) << '\n';
    return {Coder<Element::UnsupportedElement>::decode(reader)};
}

}  // namespace

Element Coder<Element>::decode(const ValueReader& reader) {
    const auto code = reader.required<std::string>("type");
    if (const auto type = enumFromRawValue<ElementType>(code)) return decodeKind(*type, reader);
    return {Coder<Element::UnknownElement>::decode(reader)};
}

boost::json::value Coder<Element>::encode(const Element& element) {
    return std::visit([](const auto& kind) { return Coder<std::decay_t<decltype(kind)>>::encode(kind); },
                      element.value);
}

// A missing or null "id" stays absent: decoding does not make one up.
Element::TextElement Coder<Element::TextElement>::decode(const ValueReader& reader) {
    Element::TextElement element{.id = std::nullopt};
    decodeFields(reader, element);
    return element;
}

boost::json::value Coder<Element::TextElement>::encode(const Element::TextElement& element) {
    return RecordCoder<Element::TextElement>::encode(element);
}

// On the wire every image is an air image; decoding never yields a local one.
Element::ImageElement Coder<Element::ImageElement>::decode(const ValueReader& reader) {
    return {Coder<Element::AirImageElement>::decode(reader)};
}

// A local image leaves no trace of its picture: it is written as a new air image with an empty
// URL, with a fresh identifier each time.
boost::json::value Coder<Element::ImageElement>::encode(const Element::ImageElement& image) {
    if (const auto* air = std::get_if<Element::AirImageElement>(&image.value)) {
        return Coder<Element::AirImageElement>::encode(*air);
    }
    return Coder<Element::AirImageElement>::encode(Element::AirImageElement::withURLString(""));
}

Element::UnsupportedElement Coder<Element::UnsupportedElement>::decode(const ValueReader& reader) {
    return {reader.required<ElementType>("type"), serializeJSON(reader.object())};
}

boost::json::value Coder<Element::UnsupportedElement>::encode(const Element::UnsupportedElement& element) {
    return parseJSON(element.json);
}

Element::UnknownElement Coder<Element::UnknownElement>::decode(const ValueReader& reader) {
    return {reader.required<std::string>("type"), serializeJSON(reader.object())};
}

boost::json::value Coder<Element::UnknownElement>::encode(const Element::UnknownElement& element) {
    return parseJSON(element.json);
}

}  // namespace nuvlo::core::coding
