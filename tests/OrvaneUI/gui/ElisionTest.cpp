// Long text in the kit's controls: a label gives way to the window instead of setting its
// minimum width, and is drawn cut short with an ellipsis; the avatars' counter fits its circle.

#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

#include <climits>
#include <functional>

#include "KitTestSupport.h"
#include "OrvaneUI/Buttons/CheckboxButtonStyle.h"
#include "OrvaneUI/Buttons/LinkButtonStyle.h"
#include "OrvaneUI/Buttons/ListButtonStyle.h"
#include "OrvaneUI/Buttons/OutlinedButtonStyle.h"
#include "OrvaneUI/Buttons/RadioButton.h"
#include "OrvaneUI/Buttons/RadioToggleStyle.h"
#include "OrvaneUI/Buttons/SettingsButton.h"
#include "OrvaneUI/Buttons/TextButtonStyle.h"
#include "OrvaneUI/Images/AvatarView.h"
#include "OrvaneUI/Images/AvatarsGroupView.h"
#include "OrvaneUI/Lists/NavigationLinkCompatible.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/PlainLabel.h"

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;

// 200 characters of words, as a long file name or message title would be.
QString longText() {
    QString text;
    while (text.size() < 200) text += QStringLiteral("Quarterly report draft ");
    return text.left(200);
}

// Columns of the image that hold dark (text) pixels.
std::vector<int> inkColumns(const QImage& image) {
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) > 128 && qGray(pixel) < 110) {
                columns.push_back(x);
                break;
            }
        }
    }
    return columns;
}

struct LabelledControl {
    const char* name;
    std::function<QWidget*(const QString&)> make;
};

using ElisionTest = KitTest;

TEST_F(ElisionTest, LongLabelsElideInsteadOfWideningTheWindow) {
    const auto noop = [] {};
    const QColor grey = systemGray();
    const std::vector<LabelledControl> controls{
        {"plain label", [](const QString& text) { return makePlainLabel(text); }},
        {"checkbox", [&](const QString& text) { return CheckboxButtonStyle{}.makeBody(CheckboxStatus::checked, text, noop); }},
        {"checkbox toggle", [](const QString& text) { return CheckboxToggleStyleCompatible{}.makeBody(false, text); }},
        {"radio toggle", [](const QString& text) { return RadioToggleStyle{}.makeBody(true, text); }},
        {"radio button", [](const QString& text) { return new RadioButton(true, 8, text); }},
        {"list button", [&](const QString& text) { return ListButtonStyle{true, false}.makeBody(text, noop); }},
        {"navigation row",
         [&](const QString& text) { return new NavigationLinkCompatible(std::nullopt, text, QIcon(), noop); }},
        {"text button", [&](const QString& text) { return TextButtonStyle{}.makeBody(text, noop); }},
        {"outlined button",
         [&](const QString& text) { return OutlinedButtonStyle{ButtonColor{Qt::black, grey, grey}}.makeBody(text, noop); }},
        {"link", [&](const QString& text) { return LinkStyle{}.makeBody(text, noop); }},
        {"settings button", [](const QString& text) { return new SettingsButton(false, {}, makePlainLabel(text)); }},
    };
    const QString text = longText();
    for (const LabelledControl& c : controls) {
        SCOPED_TRACE(c.name);
        auto host = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(host.get());
        QWidget* control = c.make(text);
        column->addWidget(control);
        setEnvironment<AnimationClockKey>(host.get(), &clock);
        host->show();
        QApplication::processEvents();
        auto* label = control->findChild<PlainLabel*>();
        if (label == nullptr) label = qobject_cast<PlainLabel*>(control);
        ASSERT_NE(label, nullptr);
        EXPECT_GT(label->sizeHint().width(), 600);  // asked for: the whole text

        // The window may be made as narrow as a short label would make it.
        EXPECT_LT(host->minimumSizeHint().width(), 200);
        host->resize(260, host->height());
        QApplication::processEvents();
        EXPECT_LE(control->geometry().right(), 260);
        EXPECT_TRUE(label->shownText().endsWith(QStringLiteral("…"))) << label->shownText().toStdString();
        EXPECT_EQ(label->text(), text);  // what assistive technology reads

        // Drawn: text runs to the label's trailing part and stops inside it.
        const QImage drawn = grabbed(label);
        const std::vector<int> ink = inkColumns(drawn);
        ASSERT_FALSE(ink.empty());
        EXPECT_GT(ink.back(), label->width() * 3 / 4);
        EXPECT_LT(ink.back(), label->width());
        saveScreenshot(grabbed(host.get()), QStringLiteral("elided-%1").arg(QString(c.name).replace(' ', '-')));
    }
}

TEST_F(ElisionTest, TheAvatarsCounterFitsInsideItsCircle) {
    std::vector<AvatarUser> users;
    for (int i = 0; i < 105; ++i) users.push_back({QString::number(i), QStringLiteral("user"), {}});
    auto* group = inRow(new AvatarsGroupView(users));
    AvatarView* counter = group->avatars().back();
    ASSERT_EQ(AvatarsGroupView::counterText(users.size()), QStringLiteral("+100"));
    const QImage drawn = render(group);  // on a transparent background: only the avatars are white
    saveScreenshot(drawn, "avatars-counter-100");
    // The counter's white text: inside the circle, with room at both sides, and not shrunk away.
    const QRect circle = counter->geometry();
    int left = INT_MAX;
    int right = -1;
    for (int y = circle.top(); y <= circle.bottom(); ++y) {
        for (int x = circle.left(); x <= circle.right(); ++x) {
            const QRgb pixel = drawn.pixel(x, y);
            if (qAlpha(pixel) > 200 && qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    ASSERT_GE(right, 0);
    EXPECT_GT(left, circle.left() + 1);
    EXPECT_LT(right, circle.right() - 1);
    EXPECT_GE(right - left + 1, circle.width() / 2);
}

}  // namespace
