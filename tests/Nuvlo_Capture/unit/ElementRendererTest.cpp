// Which view each kind of reply element gets, and how icons, links, groups and toggle lists
// behave; elements of kinds this client does not know draw nothing and break nothing.
#include <gtest/gtest.h>

#include <QAccessible>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>

#include "Nuvlo_Capture/AISession/ElementRenderer.h"
#include "Nuvlo_Capture/AISession/IconElementView.h"
#include "Nuvlo_Capture/AISession/ToggleListElementView.h"
#include "NuvloEditor/LinkOpening.h"
#include "NuvloUI/Qt/QtColor.h"

namespace {

using nuvlo::capture::ElementRenderer;
using nuvlo::capture::IconElementView;
using nuvlo::capture::SymbolView;
using nuvlo::capture::ToggleListElementView;
using Element = nuvlo::core::CardElement;

Element text(std::string value) { return Element{Element::TextElement::withText("t", std::move(value))}; }

Element icon(std::optional<std::string> name, std::optional<std::string> color = std::nullopt) {
    Element::IconElement element;
    element.id = "i";
    if (name || color) element.args = Element::IconArgs{name, color, std::nullopt};
    return Element{element};
}

Element link(std::optional<Element::LinkArgs> args) {
    Element::LinkElement element;
    element.id = "l";
    element.args = std::move(args);
    return Element{element};
}

Element group(std::vector<Element> children) {
    Element::GroupElement element;
    element.id = "g";
    element.children = std::move(children);
    return Element{element};
}

Element toggle(std::optional<Element::ToggleListElement::Args> args, std::optional<std::vector<Element>> children) {
    Element::ToggleListElement element;
    element.id = "tl";
    element.args = std::move(args);
    element.children = std::move(children);
    return Element{element};
}

TEST(ElementRenderer, EachKindGetsItsViewAndUnknownKindsDrawNothing) {
    Element::ButtonElement button;
    button.id = "ok";
    Element::TextFieldElement input;
    input.id = "in";
    Element::TextareaElement area;
    area.id = "ta";
    area.args = Element::TextEntryArgs{"notes", std::string("hint"), true};
    Element::NuvloContentElement post;
    post.id = "p";
    Element::ImageElement image{Element::AirImageElement::withURLString("https://cdn.example/a.png")};

    struct Case {
        const char* name;
        Element element;
        const char* className;  // nullptr: nothing is drawn
    };
    const Case cases[] = {
        {"text", text("hello"), "nuvlo::capture::TextElementView"},
        {"button", Element{button}, "QLabel"},
        {"group", group({text("a")}), "QWidget"},
        {"input", Element{input}, "QLineEdit"},
        {"textarea", Element{area}, "QPlainTextEdit"},
        {"link", link(Element::LinkArgs{"Docs", std::nullopt}), "QLabel"},
        {"image", Element{image}, "nuvlo::capture::ImageElementView"},
        {"icon", icon("check"), "nuvlo::capture::SymbolView"},
        {"post", Element{post}, "nuvlo::editor::BlocksRenderer"},
        {"toggle", toggle(std::nullopt, std::nullopt), "nuvlo::capture::ToggleListElementView"},
        {"unsupported", Element{Element::UnsupportedElement{Element::ElementType::dropdown, R"({"type":"dropdown"})"}},
         nullptr},
        {"unknown", Element{Element::UnknownElement{"carousel", R"({"type":"carousel"})"}}, nullptr},
    };
    for (const auto& c : cases) {
        QWidget parent;
        QWidget* view = ElementRenderer::make(c.element, nullptr, &parent);
        if (!c.className) {
            EXPECT_EQ(view, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(view, nullptr) << c.name;
        EXPECT_STREQ(view->metaObject()->className(), c.className) << c.name;
        EXPECT_EQ(view->parentWidget(), &parent) << c.name;
    }

    // A card with unknown elements among known ones keeps the known ones, in order.
    QWidget holder;
    auto* layout = new QVBoxLayout(&holder);
    const int added = ElementRenderer::addElements(
        layout, {text("a"), Element{Element::UnknownElement{"x", "{}"}}, text("b")}, nullptr, &holder);
    EXPECT_EQ(added, 2);
    EXPECT_EQ(layout->count(), 2);
}

TEST(ElementRenderer, ControlsShowTheirValuesAndKeepNothingTyped) {
    QWidget parent;
    Element::ButtonElement button;
    button.id = "ok";
    auto* label = qobject_cast<QLabel*>(ElementRenderer::make(Element{button}, nullptr, &parent));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "button ok");

    Element::TextFieldElement input;  // no args: an empty field
    auto* field = qobject_cast<QLineEdit*>(ElementRenderer::make(Element{input}, nullptr, &parent));
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->text().isEmpty());
    input.args = Element::TextEntryArgs{"draft", std::nullopt, std::nullopt};
    auto* filled = qobject_cast<QLineEdit*>(ElementRenderer::make(Element{input}, nullptr, &parent));
    filled->setText("typed over");
    // Built again (the row is rebuilt on every change of its message), the value is the element's.
    auto* rebuilt = qobject_cast<QLineEdit*>(ElementRenderer::make(Element{input}, nullptr, &parent));
    EXPECT_EQ(rebuilt->text(), "draft");

    // An empty group takes no room.
    QWidget* empty = ElementRenderer::make(group({}), nullptr, &parent);
    EXPECT_EQ(empty->sizeHint(), QSize(0, 0));
}

TEST(ElementRenderer, OnlyWebLinksAreClickable) {
    std::vector<QUrl> opened;
    nuvlo::editor::setLinkOpener([&](const QUrl& url) { opened.push_back(url); });
    struct Case {
        std::optional<Element::LinkArgs> args;
        QString shown;
        bool clickable;
    };
    const Case cases[] = {
        {Element::LinkArgs{"Docs", std::string("https://docs.example/a")}, "Docs", true},
        {Element::LinkArgs{"Docs", std::nullopt}, "Docs", false},
        {std::nullopt, "link", false},
        {Element::LinkArgs{"Docs", std::string("")}, "Docs", false},
        {Element::LinkArgs{"Run", std::string("javascript:alert(1)")}, "Run", false},
        {Element::LinkArgs{"File", std::string("file:///etc/passwd")}, "File", false},
        {Element::LinkArgs{"Rel", std::string("/relative/path")}, "Rel", false},
        {Element::LinkArgs{"<b>bold</b>", std::nullopt}, "<b>bold</b>", false},  // verbatim, not markup
    };
    for (const auto& c : cases) {
        QWidget parent;
        auto* label = qobject_cast<QLabel*>(ElementRenderer::make(link(c.args), nullptr, &parent));
        ASSERT_TRUE(label);
        if (c.clickable) {
            EXPECT_EQ(label->textFormat(), Qt::RichText);
            EXPECT_TRUE(label->text().contains(">" + c.shown + "<"));
            emit label->linkActivated(label->property("linkTarget").toUrl().toString());
        } else {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << c.shown.toStdString();
            EXPECT_EQ(label->text(), c.shown);
        }
    }
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), QUrl("https://docs.example/a"));
    nuvlo::editor::setLinkOpener({});
}

TEST(IconElementView, NamesPickASymbolASpinnerOrNothing) {
    const auto& map = IconElementView::defaultIconMap();
    using Kind = IconElementView::Kind;
    struct Case {
        Element element;
        Kind kind;
    };
    const Case cases[] = {
        {icon(std::nullopt), Kind::missingName},
        {icon(std::nullopt, std::string("red")), Kind::missingName},
        {icon("check"), Kind::symbol},
        {icon("info_circle"), Kind::symbol},
        {icon("loading"), Kind::loading},
        {icon("star"), Kind::nothing},
        {icon("Check"), Kind::nothing},
    };
    for (const auto& c : cases) {
        const auto& element = std::get<Element::IconElement>(c.element.value);
        EXPECT_EQ(IconElementView::kindOf(element, map), c.kind);
        QWidget parent;
        QWidget* view = IconElementView::make(element, map, &parent);
        EXPECT_EQ(view == nullptr, c.kind == Kind::nothing);
        if (c.kind == Kind::missingName) {
            EXPECT_EQ(qobject_cast<QLabel*>(view)->text(), "[Icon ]");
        }
        if (c.kind == Kind::loading) {
            EXPECT_TRUE(view->findChild<QWidget*>("loadingIndicator"));
            EXPECT_EQ(view->layout()->contentsMargins().right(), 2);
        }
    }
}

TEST(IconElementView, TheTintFollowsThePaletteColourAndTheAppearance) {
    using nuvlo::ui::Appearance;
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    struct Case {
        std::optional<std::string> color;
        QColor lightTint;
        QColor darkTint;
    };
    const Case cases[] = {
        {"green", QColor("#22C55E"), QColor("#3AAD64")},
        {"teal", QColor("#E5E7EB"), QColor("#121212")},  // not a palette name: gray
        {"Green", QColor("#E5E7EB"), QColor("#121212")},  // exact names only
        {std::nullopt, Qt::black, Qt::white},             // the text colour
    };
    for (const auto& c : cases) {
        SymbolView view("checkmark", c.color);
        view.setPalette(light);
        EXPECT_EQ(view.tint().rgb(), c.lightTint.rgb()) << c.color.value_or("none");
        view.setPalette(dark);
        EXPECT_EQ(view.tint().rgb(), c.darkTint.rgb()) << c.color.value_or("none");
    }
}

TEST(ToggleListElementView, OpensAsTheElementSaysAndNests) {
    struct Case {
        std::optional<Element::ToggleListElement::Args> args;
        bool expanded;
        QString title;
    };
    const Case cases[] = {
        {Element::ToggleListElement::Args{true, std::string("Details")}, true, "Details"},
        {Element::ToggleListElement::Args{false, std::string("<i>x</i>")}, false, "<i>x</i>"},
        {Element::ToggleListElement::Args{false, std::string("R&D && more")}, false, "R&D && more"},
        {std::nullopt, false, ""},
    };
    for (const auto& c : cases) {
        const Element inner = toggle(Element::ToggleListElement::Args{true, std::string("inner")}, std::vector<Element>{text("deep")});
        ToggleListElementView view(std::get<Element::ToggleListElement>(toggle(c.args, std::vector<Element>{text("a"), inner}).value),
                                   nullptr);
        view.show();
        EXPECT_EQ(view.isExpanded(), c.expanded);
        // What the button shows (and tells a screen reader), mnemonic marks taken out.
        QAccessibleInterface* title = QAccessible::queryAccessibleInterface(view.titleButton());
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(QAccessible::Name), c.title);
        view.titleButton()->click();
        EXPECT_EQ(view.isExpanded(), !c.expanded);
        EXPECT_EQ(view.content()->isVisible(), !c.expanded);
        // The nested toggle list is drawn by the same renderer inside the outer one.
        EXPECT_EQ(view.content()->findChildren<ToggleListElementView*>().size(), 1);
        // Shown again, it returns to what the element says.
        view.hide();
        view.show();
        EXPECT_EQ(view.isExpanded(), c.expanded);
    }
    ToggleListElementView childless(std::get<Element::ToggleListElement>(toggle(std::nullopt, std::nullopt).value),
                                    nullptr);
    childless.show();
    childless.titleButton()->click();
    EXPECT_TRUE(childless.isExpanded());
    EXPECT_EQ(childless.content(), nullptr);
}

}  // namespace
