// The wire coders of the inline element model, kept in one translation unit so that the JSON
// machinery is compiled once for all element kinds.

#include <boost/json/monotonic_resource.hpp>

#include "NuvloCore/Coding/Coder.h"
#include "NuvloCore/Coding/JSONText.h"
#include "NuvloCore/Document/NuvloElement.h"
#include "NuvloCore/Identifier.h"

using namespace nuvlo::core::element;
using nuvlo::core::NuvloElement;
namespace coding = nuvlo::core::coding;

NUVLO_DEFINE_RECORD_TEXT_CODER(ImageData)
NUVLO_DEFINE_RECORD_TEXT_CODER(ColoredElementValue)
NUVLO_DEFINE_RECORD_TEXT_CODER(BackgroundColoredElementValue)
NUVLO_DEFINE_RECORD_TEXT_CODER(TextElement)
NUVLO_DEFINE_RECORD_TEXT_CODER(URLElement)
NUVLO_DEFINE_RECORD_TEXT_CODER(UserElement)
NUVLO_DEFINE_RECORD_TEXT_CODER(ImageElement)
NUVLO_DEFINE_RECORD_TEXT_CODER(EmbedElement)
NUVLO_DEFINE_RECORD_TEXT_CODER(InlineCodeElement)
NUVLO_DEFINE_RECORD_TEXT_CODER(NestableElement)
NUVLO_DEFINE_RECORD_TEXT_CODER(ColoredElement)
NUVLO_DEFINE_RECORD_TEXT_CODER(BackgroundColoredElement)
NUVLO_DEFINE_RECORD_TEXT_CODER(LinkElement)
NUVLO_DEFINE_RECORD_TEXT_CODER(BoldElement)

// An ImageData object, else a bare URL string; every other shape is one type mismatch of the
// value's own, whatever made the object attempt fail.
ImageElementValue coding::Coder<ImageElementValue>::decode(const ValueReader& reader) {
    const auto& json = reader.json();
    if (json.is_object()) {
        try {
            return Coder<ImageData>::decode(reader);
        } catch (const DecodingError&) {
            // Falls through to the type mismatch below: an object is no string either.
        }
    } else if (const auto* url = json.if_string()) {
        return ImageData{.id = nuvlo::core::makeUUIDString(),
                         .url = std::string(url->data(), url->size()),
                         .name = {},
                         .uploaded = false,
                         .uploadFailed = false};
    }
    reader.fail(DecodingErrorKind::typeMismatch, "[ImageElementValue] Type is not matched");
}

boost::json::value coding::Coder<ImageElementValue>::encode(const ImageElementValue& value) {
    if (const auto* air = value.air()) return Coder<ImageData>::encode(*air);
    // A local image has no address yet: it goes out as a placeholder of its own.
    return Coder<ImageData>::encode(
        ImageData{.id = nuvlo::core::makeUUIDString(), .url = {}, .name = {}, .uploaded = false, .uploadFailed = false});
}

void coding::Coder<ImageElementValue>::write(std::string& out, const ImageElementValue& value) {
    if (const auto* air = value.air()) return Coder<ImageData>::write(out, *air);
    Coder<ImageData>::write(
        out, ImageData{.id = nuvlo::core::makeUUIDString(), .url = {}, .name = {}, .uploaded = false, .uploadFailed = false});
}

namespace {

using Case = NuvloElement::Case;

// The kind each code selects: the style codes make nestable runs, the text-like codes text runs.
Case caseOf(ElementType type) {
    switch (type) {
        case ElementType::text:
        case ElementType::escape:
        case ElementType::math:
        case ElementType::linkToPost:
        case ElementType::smartText: return Case::text;
        case ElementType::inlineCode:
        case ElementType::bold:
        case ElementType::italic:
        case ElementType::underline:
        case ElementType::highlight:
        case ElementType::subscript:
        case ElementType::superscript:
        case ElementType::lineThrough: return Case::nestable;
        case ElementType::user: return Case::user;
        case ElementType::url: return Case::url;
        case ElementType::image: return Case::image;
        case ElementType::embed: return Case::embed;
        case ElementType::link: return Case::link;
        case ElementType::colored: return Case::colored;
        case ElementType::backgroundColored: return Case::backgroundColored;
    }
    return Case::text;
}

template <std::size_t Index>
NuvloElement decodeCase(const coding::ValueReader& reader) {
    using Kind = std::variant_alternative_t<Index, NuvloElement::Payload>;
    return NuvloElement(coding::Coder<Kind>::decode(reader));
}

template <std::size_t... Indices>
NuvloElement decodeCase(Case kind, const coding::ValueReader& reader, std::index_sequence<Indices...>) {
    using Decoder = NuvloElement (*)(const coding::ValueReader&);
    static constexpr Decoder decoders[] = {&decodeCase<Indices>...};
    return decoders[static_cast<std::size_t>(kind)](reader);
}

}  // namespace

// A code this program does not know is no error: the element is kept as it came.
NuvloElement coding::Coder<NuvloElement>::decode(const ValueReader& reader) {
    const auto code = reader.required<std::string>("type");
    const auto type = nuvlo::core::element::elementTypeFromRawValue(code);
    return decodeCase(type ? caseOf(*type) : Case::unsupported, reader,
                      std::make_index_sequence<std::variant_size_v<NuvloElement::Payload>>{});
}

UnsupportedElement coding::Coder<UnsupportedElement>::decode(const ValueReader& reader) {
    UnsupportedElement element{.typeCode = reader.required<std::string>("type"),
                               .json = coding::serializeJSON(reader.json())};
    if (const auto* id = reader.object().if_contains("id"); id != nullptr && id->is_string()) {
        element.id = std::string(id->get_string());
    }
    return element;
}

boost::json::value coding::Coder<UnsupportedElement>::encode(const UnsupportedElement& element) {
    return coding::parseJSON(element.json);
}

// The kept text is read back and written out again, in the coder's own form.
void coding::Coder<UnsupportedElement>::write(std::string& out, const UnsupportedElement& element) {
    boost::json::monotonic_resource scratch;
    coding::appendJSON(out, coding::parseJSON(element.json, &scratch));
}

boost::json::value coding::Coder<NuvloElement>::encode(const NuvloElement& element) {
    return std::visit([](const auto& kind) { return coding::encode(kind); }, element.payload());
}

void coding::Coder<NuvloElement>::write(std::string& out, const NuvloElement& element) {
    std::visit([&out](const auto& kind) { coding::writeJSON(out, kind); }, element.payload());
}
