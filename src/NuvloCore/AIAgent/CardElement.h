#pragma once

// The elements of an action card (ActionCard::Element): text, buttons, groups of further
// elements, text inputs, links, images, icons, embedded posts and toggle lists. Each element is
// one flat JSON object whose "type" selects its kind.

#include <array>
#include <concepts>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Identifier.h"
#include "NuvloCore/Image/RGBAImage.h"
#include "NuvloCore/Workspace/FieldInfo.h"
#include "NuvloCore/Hasher.h"
#include "NuvloCore/Workspace/NuvloData.h"

namespace nuvlo::core {

struct CardElement {
    // The wire values of "type". Ten of them select a kind; the others are elements this client
    // has no kind for (see UnsupportedElement). Any other text is an UnknownElement.
    enum class ElementType {
        button,
        googleButton,
        text,
        input,
        textarea,
        link,
        editor,
        elements,
        image,
        icon,
        iconButton,
        loading,
        translator,
        task,
        card,
        dropdown,
        toggleList,
        blocks,
    };

    // The arguments of buttons and groups: no fields; any non-null JSON value makes them present.
    struct NoArgs {
        static constexpr auto codingFields() { return std::tuple{}; }
        bool operator==(const NoArgs&) const = default;
    };

    // The common shape of a kind: its identifier, the type it was decoded or built with, and
    // its optional arguments.
    template <class KindArgs, ElementType kDefaultType>
    struct KindElement {
        using Args = KindArgs;

        std::string id;
        ElementType type = kDefaultType;
        std::optional<Args> args;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{required("id", &KindElement::id), required("type", &KindElement::type),
                              optional("args", &KindElement::args)};
        }
        bool operator==(const KindElement&) const = default;
    };

    struct TextElement {
        struct Args {
            std::string text;

            static constexpr auto codingFields() { return std::tuple{coding::required("text", &Args::text)}; }
            bool operator==(const Args&) const = default;
        };

        // Elements built in code get a fresh identifier; decoding keeps a missing one absent.
        std::optional<std::string> id = makeUUIDString();
        ElementType type = ElementType::text;
        std::optional<Args> args;

        // A text element of type text holding `text` unchanged.
        static TextElement withText(std::optional<std::string> id, std::string text) {
            return {std::move(id), ElementType::text, Args{std::move(text)}};
        }

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{optional("id", &TextElement::id), required("type", &TextElement::type),
                              optional("args", &TextElement::args)};
        }
        bool operator==(const TextElement&) const = default;
    };

    struct GroupElement {
        using Args = NoArgs;

        std::string id;
        ElementType type = ElementType::elements;
        std::optional<Args> args;
        std::vector<CardElement> children;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{required("id", &GroupElement::id), required("type", &GroupElement::type),
                              optional("args", &GroupElement::args), required("children", &GroupElement::children)};
        }
        bool operator==(const GroupElement&) const = default;
    };

    // The arguments of single-line (input) and multi-line (textarea) text fields.
    struct TextEntryArgs {
        std::string value;
        std::optional<std::string> placeholder;
        std::optional<bool> disabled;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{required("value", &TextEntryArgs::value),
                              optional("placeholder", &TextEntryArgs::placeholder),
                              optional("disabled", &TextEntryArgs::disabled)};
        }
        bool operator==(const TextEntryArgs&) const = default;
    };

    struct LinkArgs {
        std::string text;
        std::optional<std::string> href;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{required("text", &LinkArgs::text), optional("href", &LinkArgs::href)};
        }
        bool operator==(const LinkArgs&) const = default;
    };

    struct IconArgs {
        std::optional<std::string> icon;
        std::optional<std::string> color;
        std::optional<std::string> size;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{optional("icon", &IconArgs::icon), optional("color", &IconArgs::color),
                              optional("size", &IconArgs::size)};
        }
        bool operator==(const IconArgs&) const = default;
    };

    // A whole post shown inside the card.
    struct NuvloContentArgs {
        NuvloData value;
        std::optional<bool> hideAvatar;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{required("value", &NuvloContentArgs::value),
                              optional("hideAvatar", &NuvloContentArgs::hideAvatar)};
        }
        bool operator==(const NuvloContentArgs&) const = default;
    };

    struct TaskArgs {
        std::vector<NuvloData> value;
        std::vector<FieldInfo> fieldInfo;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{required("value", &TaskArgs::value), required("fieldInfo", &TaskArgs::fieldInfo)};
        }
        bool operator==(const TaskArgs&) const = default;
    };

    using ButtonElement = KindElement<NoArgs, ElementType::button>;
    using TextFieldElement = KindElement<TextEntryArgs, ElementType::input>;
    using TextareaElement = KindElement<TextEntryArgs, ElementType::textarea>;
    using LinkElement = KindElement<LinkArgs, ElementType::link>;
    using IconElement = KindElement<IconArgs, ElementType::icon>;
    using NuvloContentElement = KindElement<NuvloContentArgs, ElementType::card>;
    // Follows the common shape, but no element case holds it.
    using TaskElement = KindElement<TaskArgs, ElementType::task>;

    struct ImageElement {
        // An image that lives at a URL.
        struct AirImageElement {
            struct Args {
                std::optional<std::string> urlString;
                std::optional<double> size;
                std::optional<std::string> text;
                std::optional<bool> rounded;
                std::optional<bool> bordered;

                static constexpr auto codingFields() {
                    using namespace coding;
                    return std::tuple{optional("url", &Args::urlString), optional("size", &Args::size),
                                      optional("text", &Args::text), optional("rounded", &Args::rounded),
                                      optional("bordered", &Args::bordered)};
                }
                bool operator==(const Args&) const = default;
            };

            std::string id;
            ElementType type = ElementType::image;
            std::optional<Args> args;

            // A fresh identifier, type image and args holding only `urlString`, unchanged (it may
            // be empty).
            static AirImageElement withURLString(std::string urlString) {
                return {makeUUIDString(), ElementType::image, Args{.urlString = std::move(urlString)}};
            }

            static constexpr auto codingFields() {
                using namespace coding;
                return std::tuple{required("id", &AirImageElement::id), required("type", &AirImageElement::type),
                                  optional("args", &AirImageElement::args)};
            }
            bool operator==(const AirImageElement&) const = default;
        };

        // An image held in memory on this machine, compared and hashed by identity. It has no
        // JSON form: it is written as an air image with an empty URL.
        struct LocalImageElement {
            SharedRGBAImage image;

            bool operator==(const LocalImageElement&) const = default;
            std::size_t hashValue() const { return std::hash<SharedRGBAImage>{}(image); }
        };

        // Cases in order: local, air.
        std::variant<LocalImageElement, AirImageElement> value;

        bool operator==(const ImageElement&) const = default;
        std::size_t hashValue() const { return hashValues(value); }
    };

    using AirImageElement = ImageElement::AirImageElement;
    using LocalImageElement = ImageElement::LocalImageElement;

    struct ToggleListElement {
        struct Args {
            bool value = false;
            std::optional<std::string> text;

            static constexpr auto codingFields() {
                using namespace coding;
                return std::tuple{required("value", &Args::value), optional("text", &Args::text)};
            }
            bool operator==(const Args&) const = default;
        };

        std::string id;
        ElementType type = ElementType::toggleList;
        std::optional<Args> args;
        std::optional<std::vector<CardElement>> children;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{required("id", &ToggleListElement::id), required("type", &ToggleListElement::type),
                              optional("args", &ToggleListElement::args),
                              optional("children", &ToggleListElement::children)};
        }
        bool operator==(const ToggleListElement&) const = default;
    };

    // An element whose type selects no kind this client knows ("loading", "dropdown", ...). It
    // keeps the element's JSON object, compact text, so that a card holding one still decodes
    // and writes it back unchanged; views draw nothing for it.
    struct UnsupportedElement {
        ElementType type = ElementType::loading;
        std::string json;

        bool operator==(const UnsupportedElement&) const = default;
        std::size_t hashValue() const { return hashValues(type, json); }
    };

    // An element whose "type" text names no type this client knows: a newer service may add
    // kinds. Kept like an unsupported element, with its type text, so the card around it
    // still decodes and the element is written back unchanged; views draw nothing for it.
    struct UnknownElement {
        std::string type;
        std::string json;

        bool operator==(const UnknownElement&) const = default;
        std::size_t hashValue() const { return hashValues(json); }
    };

    // A wire record that no other record holds: JSON coding only.
    struct ChildArgs {
        std::optional<std::string> text;
        std::optional<bool> cursor;
        std::optional<std::string> icon;
        std::optional<std::string> color;
        std::optional<std::string> size;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{optional("text", &ChildArgs::text), optional("cursor", &ChildArgs::cursor),
                              optional("icon", &ChildArgs::icon), optional("color", &ChildArgs::color),
                              optional("size", &ChildArgs::size)};
        }
    };

    // A wire record that no other record holds: JSON coding only; its type is plain text.
    struct Child {
        std::string id;
        std::string type;
        ChildArgs args;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{required("id", &Child::id), required("type", &Child::type),
                              required("args", &Child::args)};
        }
    };

    // The cases in order; a case's position is part of the element's hash.
    using Value = std::variant<TextElement, ButtonElement, GroupElement, TextFieldElement, TextareaElement, LinkElement,
                               ImageElement, IconElement, NuvloContentElement, ToggleListElement, UnsupportedElement,
                               UnknownElement>;

    Value value;

    bool operator==(const CardElement&) const = default;
    std::size_t hashValue() const;
};

// The interface every kind record follows: JSON coding, equality, a hash, an identity `id`, and
// readable, writable `type` and optional `args` of the kind's own argument record.
template <class T>
concept ActionCardElement = coding::DeclaredRecord<T> && std::equality_comparable<T> && requires(T element) {
    typename T::Args;
    requires coding::DeclaredRecord<typename T::Args>;
    element.id;
    { element.type } -> std::same_as<CardElement::ElementType&>;
    { element.args } -> std::same_as<std::optional<typename T::Args>&>;
    { hashValues(element) } -> std::same_as<std::size_t>;
};

}  // namespace nuvlo::core
template <>
struct nuvlo::core::coding::EnumCases<nuvlo::core::CardElement::ElementType> {
    using T = nuvlo::core::CardElement::ElementType;
    static constexpr std::string_view typeName = "ElementType";
    static constexpr std::array cases{
        std::pair{T::button, std::string_view("button")},
        std::pair{T::googleButton, std::string_view("googleButton")},
        std::pair{T::text, std::string_view("text")},
        std::pair{T::input, std::string_view("input")},
        std::pair{T::textarea, std::string_view("textarea")},
        std::pair{T::link, std::string_view("link")},
        std::pair{T::editor, std::string_view("editor")},
        std::pair{T::elements, std::string_view("elements")},
        std::pair{T::image, std::string_view("image")},
        std::pair{T::icon, std::string_view("icon")},
        std::pair{T::iconButton, std::string_view("iconButton")},
        std::pair{T::loading, std::string_view("loading")},
        std::pair{T::translator, std::string_view("translator")},
        std::pair{T::task, std::string_view("task")},
        std::pair{T::card, std::string_view("card")},
        std::pair{T::dropdown, std::string_view("dropdown")},
        std::pair{T::toggleList, std::string_view("toggleList")},
        std::pair{T::blocks, std::string_view("blocks")},
    };
};

NUVLO_DECLARE_CODER(nuvlo::core::CardElement);
NUVLO_DECLARE_CODER(nuvlo::core::CardElement::TextElement);
NUVLO_DECLARE_CODER(nuvlo::core::CardElement::ImageElement);
NUVLO_DECLARE_CODER(nuvlo::core::CardElement::UnsupportedElement);
NUVLO_DECLARE_CODER(nuvlo::core::CardElement::UnknownElement);
NUVLO_STD_HASH(nuvlo::core::CardElement);
