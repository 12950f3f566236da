// Every kit component that places parts side by side, shown left to right and right to left:
// the part drawn in red (a label, the first item) and the rest (a box, a spinner, the next item)
// must swap sides, with no overlap, read from the pixels drawn.

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <climits>
#include <functional>

#include "KitTestSupport.h"
#include "NuvloRuntime/Published.h"
#include "OrvaneUI/Buttons/CheckboxButtonStyle.h"
#include "OrvaneUI/Buttons/ListButtonStyle.h"
#include "OrvaneUI/Buttons/RadioButton.h"
#include "OrvaneUI/Buttons/RadioToggleStyle.h"
#include "OrvaneUI/Buttons/ToggleButton.h"
#include "OrvaneUI/Fields/OutlinedTextFieldStyle.h"
#include "OrvaneUI/Images/AvatarView.h"
#include "OrvaneUI/Images/AvatarsGroupView.h"
#include "OrvaneUI/Layout/FlexStack.h"
#include "OrvaneUI/Layout/TrailingSidebar.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/PlainLabel.h"

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;

const QColor kRedInk(230, 0, 0);

// A block of one colour at a preferred size.
class SolidPanel : public QWidget {
public:
    SolidPanel(QSize size, QColor color) : size_(size), color_(color) {}
    QSize sizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

private:
    QSize size_;
    QColor color_;
};

// The leftmost and rightmost columns holding ink of one kind.
struct Span {
    int left = INT_MAX;
    int right = -1;
    bool empty() const { return right < 0; }
    void add(int x) {
        left = std::min(left, x);
        right = std::max(right, x);
    }
};

std::ostream& operator<<(std::ostream& out, const Span& span) {
    return out << "[" << span.left << ", " << span.right << "]";
}

bool isRedInk(QRgb pixel) { return qRed(pixel) > qGreen(pixel) + 60 && qRed(pixel) > qBlue(pixel) + 60; }

// Ink that is not red: coloured (the accent, the tint of a mark) or dark (an
// outline, a chevron), but not the light outline or background of a field.
bool isOtherInk(QRgb pixel) {
    if (qAlpha(pixel) < 128 || isRedInk(pixel)) return false;
    const int high = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    const int low = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    return high - low > 60 || qGray(pixel) < 160;
}

// The spans of the red ink and of the other ink in the middle half of the height, 4 pixels in
// from the sides (outlines run along every edge).
std::pair<Span, Span> inkSpans(const QImage& image) {
    Span red;
    Span other;
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
        for (int x = 4; x < image.width() - 4; ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (isRedInk(pixel)) red.add(x);
            if (isOtherInk(pixel)) other.add(x);
        }
    }
    return {red, other};
}

QLabel* redLabel(const QString& text) {
    QLabel* label = makePlainLabel(text);
    setForegroundColor(label, kRedInk);
    return label;
}

struct Component {
    const char* name;
    // Builds the component with one part drawn in kRedInk.
    std::function<QWidget*()> make;
    // Whether the red part comes first in reading order.
    bool redLeads;
    QSize size;  // empty: the preferred size
};

std::vector<AvatarUser> users(int count) {
    std::vector<AvatarUser> result;
    for (int i = 0; i < count; ++i) result.push_back({QString::number(i), QStringLiteral("user"), {}});
    return result;
}

class RightToLeftTest : public KitTest {
protected:
    // `control` shown alone at the start of a row of a window laid out in `direction`.
    std::unique_ptr<QWidget> show(QWidget* control, QSize size, Qt::LayoutDirection direction) {
        auto host = std::make_unique<QWidget>();
        host->setLayoutDirection(direction);
        setEnvironment<AnimationClockKey>(host.get(), &clock);
        auto* row = new QHBoxLayout(host.get());
        row->addWidget(control);
        row->addStretch();
        if (!size.isEmpty()) control->setFixedSize(size);
        host->resize(std::max(size.width() + 40, 400), std::max(size.height() + 40, 80));
        host->show();
        QApplication::processEvents();
        return host;
    }
};

TEST_F(RightToLeftTest, EveryComponentPutsItsLeadingPartOnTheReadingSide) {
    const auto noop = [] {};
    nuvlo::runtime::Published<bool> sidebarShown{true};
    const std::vector<Component> components{
        {"checkbox", [&] { return CheckboxButtonStyle{}.makeBody(CheckboxStatus::checked, redLabel("Remember"), noop); }, false, {}},
        {"checkbox toggle", [] { return CheckboxToggleStyleCompatible{}.makeBody(true, redLabel("Sync")); }, false, {}},
        {"radio toggle", [] { return RadioToggleStyle{}.makeBody(true, redLabel("Weekly")); }, false, {}},
        // The plain radio button puts its label first and the circle after it.
        {"radio button", [] { return new RadioButton(true, 8, redLabel("Large")); }, true, {}},
        {"toggle button", [] { return new ToggleButton(true, [] {}, redLabel("Wi-Fi")); }, true, {}},
        {"list button chevron", [&] { return ListButtonStyle{true, false}.makeBody(redLabel("Inbox"), noop); },
         true, {200, 30}},
        {"text field prepend and spinner",
         [] {
             return OutlinedTextFieldStyle{true, []() -> QWidget* { return redLabel("To:"); }}.makeBody(new QLineEdit);
         },
         true, {220, 40}},
        {"avatars group",
         [] {
             auto* group = new AvatarsGroupView(users(7));
             // The first avatar leads; the counter trails; those between draw nothing.
             for (AvatarView* avatar : group->avatars()) avatar->bgColor(Qt::transparent);
             group->avatars().front()->bgColor(kRedInk);
             group->avatars().back()->bgColor(QColor(0, 0, 200));
             return group;
         },
         true, {}},
        {"flow row",
         [] {
             auto* content = new QWidget;
             auto* flow = new FlexStack(8, 10, content);
             flow->addWidget(new SolidPanel({40, 20}, kRedInk));
             flow->addWidget(new SolidPanel({40, 20}, QColor(0, 0, 200)));
             return content;
         },
         true, {300, 30}},
        {"trailing sidebar",
         [&] {
             return new TrailingSidebarView(sidebarShown, new SolidPanel({100, 100}, kRedInk),
                                            new SolidPanel({100, 100}, QColor(0, 0, 200)));
         },
         true, {700, 60}},
    };
    for (const Component& component : components) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            const bool rtl = direction == Qt::RightToLeft;
            SCOPED_TRACE(std::string(component.name) + (rtl ? ", right to left" : ", left to right"));
            QWidget* control = component.make();
            auto host = show(control, component.size, direction);
            const QImage image = grabbed(control);
            saveScreenshot(image, QStringLiteral("rtl-%1-%2").arg(QString(component.name).replace(' ', '-'),
                                                                   rtl ? "rtl" : "ltr"));
            const auto [red, other] = inkSpans(image);
            ASSERT_FALSE(red.empty());
            ASSERT_FALSE(other.empty());
            // The red part is on the left when it leads left to right or trails right to left.
            if (component.redLeads != rtl) {
                EXPECT_LT(red.right, other.left) << "red " << red << ", other " << other;
            } else {
                EXPECT_GT(red.left, other.right) << "red " << red << ", other " << other;
            }
        }
    }
}

TEST_F(RightToLeftTest, ASwitchThatIsOnHasItsKnobAtTheTrailingEnd) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        auto* toggle = new ToggleButton(true, [] {}, nullptr);
        auto host = show(toggle, {}, direction);
        const QImage image = grabbed(toggle->control());
        // The white knob on the accent track.
        Span knob;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qRed(pixel) > 240 && qGreen(pixel) > 240 && qBlue(pixel) > 240) knob.add(x);
            }
        }
        ASSERT_FALSE(knob.empty());
        const int centre = (knob.left + knob.right) / 2;
        if (direction == Qt::RightToLeft) {
            EXPECT_LT(centre, image.width() / 2) << knob;
        } else {
            EXPECT_GT(centre, image.width() / 2) << knob;
        }
    }
}

}  // namespace
