// The wire coders of the block model, kept in one translation unit so that the JSON machinery
// is compiled once for all block kinds.

#include <boost/json/monotonic_resource.hpp>

#include "NuvloCore/Coding/Coder.h"
#include "NuvloCore/Coding/JSONText.h"
#include "NuvloCore/Document/DecimalInteger.h"
#include "NuvloCore/Document/NuvloBlock.h"

using namespace nuvlo::core::block;
using nuvlo::core::NuvloBlock;
using nuvlo::core::URL;
namespace coding = nuvlo::core::coding;
namespace json = boost::json;

// The kinds listed here need no special reading. Those with a bare string form, a lenient link or
// kept JSON, such as CodeBlockValue, FileBlockValue and UnsupportedBlock, have their coders
// written out below.
NUVLO_DEFINE_RECORD_TEXT_CODER(TextBlock)
NUVLO_DEFINE_RECORD_TEXT_CODER(HeadlineBlock)
NUVLO_DEFINE_RECORD_TEXT_CODER(CodeBlock)
NUVLO_DEFINE_RECORD_TEXT_CODER(ListBlock)
NUVLO_DEFINE_RECORD_TEXT_CODER(ChecklistBlock)
NUVLO_DEFINE_RECORD_TEXT_CODER(DividerBlock)
NUVLO_DEFINE_RECORD_TEXT_CODER(GalleryBlock)
NUVLO_DEFINE_RECORD_TEXT_CODER(ImageBlock)
NUVLO_DEFINE_RECORD_TEXT_CODER(EmbedBlock)
NUVLO_DEFINE_RECORD_TEXT_CODER(WebBookmarkBlock)
NUVLO_DEFINE_RECORD_TEXT_CODER(ReferenceBlock)
NUVLO_DEFINE_RECORD_TEXT_CODER(FileBlock)
NUVLO_DEFINE_RECORD_TEXT_CODER(NestableBlock)
NUVLO_DEFINE_RECORD_TEXT_CODER(TaskBlock)
NUVLO_DEFINE_RECORD_TEXT_CODER(VoteBlock)
NUVLO_DEFINE_RECORD_TEXT_CODER(ProgressBlock)
NUVLO_DEFINE_RECORD_TEXT_CODER(ProgressBlockValue)
NUVLO_DEFINE_RECORD_TEXT_CODER(TableBlock)
NUVLO_DEFINE_RECORD_TEXT_CODER(TableBlock::TableBlockValue)

namespace {

// A link that is missing, null, no string or no URL is no link; none of these is an error.
std::optional<URL> lenientURL(const json::value* value) {
    if (value == nullptr) return std::nullopt;
    const auto* text = value->if_string();
    // A JSON null ends here too, since if_string() gives a null pointer for every kind of value
    // but a string.
    if (text == nullptr) return std::nullopt;
    return URL::parse(std::string_view(text->data(), text->size()));
}

}  // namespace

// A bare string is the language; an object may leave the language out.
CodeBlockValue coding::Coder<CodeBlockValue>::decode(const ValueReader& reader) {
    if (const auto* language = reader.json().if_string()) return CodeBlockValue{.language = std::string(*language)};
    // An object without a language, {}, therefore reads as "plain" and is written back as
    // {"language":"plain"}.
    return CodeBlockValue{.language = reader.optional<std::string>("language").value_or("plain")};
}

// The object form is used even for a value read from a bare string: "swift" comes back out as
// {"language":"swift"}.
json::value coding::Coder<CodeBlockValue>::encode(const CodeBlockValue& value) {
    json::object members;
    members.emplace("language", value.language);
    return members;
}

// Writes the text straight into out without building a json::value first. The keys and their order
// repeat those of encode(), so change both together.
void coding::Coder<CodeBlockValue>::write(std::string& out, const CodeBlockValue& value) {
    out += R"({"language":)";
    coding::appendJSONString(out, value.language);
    out += '}';
}

// A bare string checks the box only when it is exactly "checked".
CheckboxBlockValue coding::Coder<CheckboxBlockValue>::decode(const ValueReader& reader) {
    if (const auto* status = reader.json().if_string()) {
        // The bare string "indeterminate" therefore gives unchecked; that state can only be read
        // from the object form.
        return CheckboxBlockValue{.status = *status == "checked" ? CheckboxBlockValue::CheckboxStatus::checked
                                                                 : CheckboxBlockValue::CheckboxStatus::unchecked};
    }
    // RecordCoder is named directly because Coder<CheckboxBlockValue>::decode is this very
    // function and would call itself without end.
    return RecordCoder<CheckboxBlockValue>::decode(reader);
}

json::value coding::Coder<CheckboxBlockValue>::encode(const CheckboxBlockValue& value) {
    return RecordCoder<CheckboxBlockValue>::encode(value);
}

void coding::Coder<CheckboxBlockValue>::write(std::string& out, const CheckboxBlockValue& value) {
    RecordCoder<CheckboxBlockValue>::write(out, value);
}

// A bare string is the address of a page of the default height. In the object form the height
// is an integer or decimal text; text that is empty or no integer leaves the height out.
EmbedBlockValue coding::Coder<EmbedBlockValue>::decode(const ValueReader& reader) {
    if (const auto* src = reader.json().if_string()) {
        // Only the bare form is given the default height here; an object without a height is not.
        return EmbedBlockValue{.src = std::string(*src), .height = EmbedBlockValue::kDefaultHeight};
    }
    EmbedBlockValue value{.src = reader.required<std::string>("src")};
    const auto* height = reader.find("height");
    // A missing key and an explicit null are treated alike.
    if (height != nullptr && !height->is_null()) {
        if (const auto* text = height->if_string()) {
            // The text "480" becomes the number 480, and encode() then writes it as a number, not
            // as text.
            value.height = nuvlo::core::parseDecimalInteger(std::string_view(text->data(), text->size()));
        } else {
            // The leniency towards text does not extend to other JSON kinds: they go to the
            // integer decoder and its own rules.
            value.height = reader.child("height", *height).decode<std::int64_t>();
        }
    }
    return value;
}

json::value coding::Coder<EmbedBlockValue>::encode(const EmbedBlockValue& value) {
    json::object members;
    members.emplace("src", value.src);
    // Without a height the key is left out rather than written as null.
    if (value.height) members.emplace("height", *value.height);
    return members;
}

void coding::Coder<EmbedBlockValue>::write(std::string& out, const EmbedBlockValue& value) {
    out += R"({"src":)";
    coding::appendJSONString(out, value.src);
    if (value.height) {
        // The comma can be part of this literal because src is always written before it.
        out += R"(,"height":)";
        coding::writeJSON(out, *value.height);
    }
    out += '}';
}

// In both forms, text that does not parse as a URL leaves the link empty instead of failing the
// whole block.
WebBookmarkBlockValue coding::Coder<WebBookmarkBlockValue>::decode(const ValueReader& reader) {
    if (const auto* url = reader.json().if_string()) {
        return WebBookmarkBlockValue{.url = URL::parse(std::string_view(url->data(), url->size()))};
    }
    return WebBookmarkBlockValue{.url = lenientURL(reader.find("url"))};
}

json::value coding::Coder<WebBookmarkBlockValue>::encode(const WebBookmarkBlockValue& value) {
    json::object members;
    // Only a parsed URL is held, so a bookmark whose text was no URL is written as an empty
    // object.
    if (value.url) members.emplace("url", value.url->string());
    return members;
}

void coding::Coder<WebBookmarkBlockValue>::write(std::string& out, const WebBookmarkBlockValue& value) {
    out += '{';
    if (value.url) {
        out += R"("url":)";
        coding::appendJSONString(out, value.url->string());
    }
    out += '}';
}

// Only the url is read leniently; name, size and status go through the ordinary optional readers.
// The size is text on the wire and is kept as text, not turned into a number.
FileBlockValue coding::Coder<FileBlockValue>::decode(const ValueReader& reader) {
    return FileBlockValue{.url = lenientURL(reader.find("url")),
                          .name = reader.optional<std::string>("name"),
                          .size = reader.optional<std::string>("size"),
                          .status = reader.optional<FileBlockValue::Status>("status")};
}

json::value coding::Coder<FileBlockValue>::encode(const FileBlockValue& value) {
    json::object members;
    if (value.url) members.emplace("url", value.url->string());
    if (value.name) members.emplace("name", *value.name);
    if (value.size) members.emplace("size", *value.size);
    if (value.status) members.emplace("status", coding::encode(*value.status));
    return members;
}

void coding::Coder<FileBlockValue>::write(std::string& out, const FileBlockValue& value) {
    // Members in the order encode() gives them, each after a comma unless it is the first.
    bool first = true;
    // Writes everything that precedes a member's value. With only a name and a size set, the first
    // call gives {"name": and the second gives ,"size": because first is captured by reference and
    // stays false after the first call.
    const auto member = [&](std::string_view key) {
        out += first ? "{" : ",";
        first = false;
        coding::appendJSONString(out, key);
        out += ':';
    };
    if (value.url) {
        member("url");
        coding::appendJSONString(out, value.url->string());
    }
    if (value.name) {
        member("name");
        coding::appendJSONString(out, *value.name);
    }
    if (value.size) {
        member("size");
        coding::appendJSONString(out, *value.size);
    }
    if (value.status) {
        member("status");
        coding::writeJSON(out, *value.status);
    }
    // If no member was written, the opening brace is still missing as well, so both braces go out
    // here.
    out += first ? "{}" : "}";
}

namespace {

using Case = NuvloBlock::Case;

// Folds the wire types into the fewer cases of the block union. The exact type, such as h3 or
// numberedList, is not passed on; the chosen decoder reads it again from the same object.
Case caseOf(BlockType type) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a type added to BlockType but not mapped here.
    switch (type) {
        case BlockType::h1:
        case BlockType::h2:
        case BlockType::h3:
        case BlockType::h4:
        case BlockType::h5:
        case BlockType::h6: return Case::headline;
        case BlockType::code: return Case::code;
        case BlockType::list:
        case BlockType::numberedList: return Case::list;
        case BlockType::checkbox: return Case::checkbox;
        case BlockType::richText: return Case::text;
        case BlockType::divider: return Case::divider;
        case BlockType::gallery: return Case::gallery;
        case BlockType::image: return Case::image;
        case BlockType::embed: return Case::embed;
        case BlockType::webBookmark: return Case::webBookmark;
        case BlockType::reference: return Case::reference;
        case BlockType::file: return Case::file;
        case BlockType::quote:
        case BlockType::nest: return Case::nestable;
        case BlockType::todos: return Case::task;
        case BlockType::vote: return Case::vote;
        case BlockType::progress: return Case::progress;
        case BlockType::table: return Case::table;
    }
    // Reached only by a value that is none of the enumerators, since each of them returns above.
    return Case::text;
}

// Decodes the object as the payload alternative at one fixed index, which makes each instance an
// ordinary function the table below can point to.
template <std::size_t Index>
NuvloBlock decodeCase(const coding::ValueReader& reader) {
    using Kind = std::variant_alternative_t<Index, NuvloBlock::Payload>;
    return NuvloBlock(coding::Coder<Kind>::decode(reader));
}

template <std::size_t... Indices>
NuvloBlock decodeCase(Case kind, const coding::ValueReader& reader, std::index_sequence<Indices...>) {
    using Decoder = NuvloBlock (*)(const coding::ValueReader&);
    // Holds one decoder per payload alternative, in payload order, and is indexed by the number of
    // the case. Case and NuvloBlock::Payload must therefore list the kinds in the same order: if
    // one were reordered alone, a block would be decoded as another kind.
    static constexpr Decoder decoders[] = {&decodeCase<Indices>...};
    return decoders[static_cast<std::size_t>(kind)](reader);
}

}  // namespace

// A code this program does not know is no error: the block is kept as it came.
NuvloBlock coding::Coder<NuvloBlock>::decode(const ValueReader& reader) {
    const auto code = reader.required<std::string>("type");
    const auto type = nuvlo::core::block::blockTypeFromRawValue(code);
    // For example "h3" goes through Case::headline to the headline decoder, while a code not in
    // the table of block types goes to the UnsupportedBlock decoder, which keeps the object as
    // text.
    return decodeCase(type ? caseOf(*type) : Case::unsupported, reader,
                      std::make_index_sequence<std::variant_size_v<NuvloBlock::Payload>>{});
}

UnsupportedBlock coding::Coder<UnsupportedBlock>::decode(const ValueReader& reader) {
    const auto& object = reader.object();
    // The text holds the whole object, id and indent included. The separate fields are copies for
    // use in memory: encode() and write() look only at the text, so a change to block.id or
    // block.indent alone does not reach the output.
    UnsupportedBlock block{.typeCode = reader.required<std::string>("type"), .json = coding::serializeJSON(reader.json())};
    // An id or indent of the wrong JSON kind is passed over rather than refused, as the shape of
    // an unknown block cannot be relied on.
    if (const auto* id = object.if_contains("id"); id != nullptr && id->is_string()) {
        block.id = std::string(id->get_string());
    }
    // Boost.JSON stores 2 as an int64 but 2.0 as a double, so 2.0 leaves the indent at its
    // default.
    if (const auto* indent = object.if_contains("indent"); indent != nullptr && indent->is_int64()) {
        block.indent = indent->get_int64();
    }
    return block;
}

// Parses into default storage because the value is returned and outlives this call, unlike the one
// in write().
json::value coding::Coder<UnsupportedBlock>::encode(const UnsupportedBlock& block) { return coding::parseJSON(block.json); }

// The kept text is read back and written out again, so that it comes out in the coder's own form
// whatever spacing or escapes it was stored with.
void coding::Coder<UnsupportedBlock>::write(std::string& out, const UnsupportedBlock& block) {
    // The parsed tree is needed only until it is written, so its memory comes from one arena that
    // is freed in one go on return. It is declared first because it must outlive the tree.
    json::monotonic_resource scratch;
    coding::appendJSON(out, coding::parseJSON(block.json, &scratch));
}

// The alternative held in the payload chooses the encoder, not the block's type field; unsupported
// blocks take this path like all the others.
json::value coding::Coder<NuvloBlock>::encode(const NuvloBlock& block) {
    return std::visit([](const auto& kind) { return coding::encode(kind); }, block.payload());
}

void coding::Coder<NuvloBlock>::write(std::string& out, const NuvloBlock& block) {
    std::visit([&out](const auto& kind) { coding::writeJSON(out, kind); }, block.payload());
}
