#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "KitTestSupport.h"
#include "OrvaneUI/Buttons/CircularProgressView.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Buttons/ToggleButton.h"

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;
using namespace std::chrono_literals;

using ProgressView = KitTest;

// Whether anything is drawn at the point of the ring at `degrees` clockwise from three o'clock.
bool inkAt(const QImage& image, double degrees, double radius) {
    const double angle = degrees * M_PI / 180;
    const QPoint point(static_cast<int>(image.width() / 2.0 + radius * std::cos(angle)),
                       static_cast<int>(image.height() / 2.0 + radius * std::sin(angle)));
    return image.pixelColor(point).alpha() > 128;
}

TEST_F(ProgressView, DefaultSpinnerTurnsOnceEveryEightTenths) {
    auto* spinner = add(new CircularProgressView);
    EXPECT_EQ(spinner->size(), QSize(50, 50));
    EXPECT_EQ(spinner->config()->lineWidth, 4);
    const double radius = 25 - 2;  // the stroke's centre line
    // At rest the arc runs from 0.2 to 1.0 of the circle (72 to 360 degrees clockwise).
    QImage image = render(spinner);
    saveScreenshot(grabbed(spinner), "spinner-start");
    EXPECT_TRUE(closeColors(image.pixelColor(25, 48), kLightAccent, 40));  // 90 degrees: on the arc
    EXPECT_TRUE(inkAt(image, 180, radius));
    EXPECT_FALSE(inkAt(image, 30, radius));  // the gap
    // A quarter of the period later the arc has turned by 90 degrees and shortened at both ends.
    advance(200ms);
    image = render(spinner);
    saveScreenshot(grabbed(spinner), "spinner-quarter");
    EXPECT_FALSE(inkAt(image, 130, radius));
    EXPECT_TRUE(inkAt(image, 270, radius));
    EXPECT_TRUE(clock.pendingTimers() > 0);

    // Hidden, it holds no timer; shown again it starts over.
    spinner->hide();
    QApplication::processEvents();
    EXPECT_EQ(clock.pendingTimers(), 0u);
    spinner->show();
    image = render(spinner);
    EXPECT_TRUE(inkAt(image, 180, radius));
    EXPECT_FALSE(inkAt(image, 30, radius));
}

TEST_F(ProgressView, ProgressSweepsTheArcAndCountsTheContent) {
    auto* ring = add(new CircularProgressView);
    auto* percent = new QLabel;
    std::vector<int> shown;
    ring->setContent(percent, [&](int value) {
        shown.push_back(value);
        percent->setText(QString::number(value));
    });
    EXPECT_EQ(shown, std::vector<int>{0});

    ring->progress(0.25);
    // From the spinner to a quarter arc at once; the count runs 50 steps of 10 ms.
    QImage image = render(ring);
    EXPECT_TRUE(closeColors(image.pixelColor(25, 1), kLightAccent, 40));  // top: on the arc
    EXPECT_TRUE(inkAt(image, -45, 23));                                  // upper right quarter
    EXPECT_TRUE(closeColors(image.pixelColor(2, 25), withOpacity(systemGray(), 0.5), 40));  // the track
    advance(500ms);
    EXPECT_EQ(ring->progressValue(), 25);
    EXPECT_EQ(shown.back(), 25);
    EXPECT_EQ(shown.size(), 26u);  // 0 and every whole step to 25
    saveScreenshot(grabbed(ring), "progress-quarter");

    // On to the full circle: the arc sweeps linearly over 0.5 s, the count goes on from 25.
    ring->progress(1.0);
    advance(250ms);
    EXPECT_NEAR(ring->displayedProgress(), 0.625, 0.01);
    advance(300ms);  // past the end of the sweep and its last frame
    EXPECT_EQ(ring->displayedProgress(), 1.0);
    EXPECT_EQ(ring->progressValue(), 100);
    saveScreenshot(grabbed(ring), "progress-full");
    EXPECT_EQ(clock.pendingTimers(), 0u);

    // Back to the spinner: the percentage stays.
    ring->progress(std::nullopt);
    EXPECT_EQ(ring->progressValue(), 100);
    EXPECT_TRUE(ring->isAnimating());

    // A count that is cut short by hiding resumes when shown.
    ring->progress(0.5);
    advance(100ms);
    ring->hide();
    QApplication::processEvents();
    EXPECT_EQ(clock.pendingTimers(), 0u);
    const int paused = ring->progressValue();
    advance(1s);
    EXPECT_EQ(ring->progressValue(), paused);
    ring->show();
    advance(1s);
    EXPECT_EQ(ring->progressValue(), 50);
}

TEST_F(ProgressView, ModifiersShareTheConfigAndColourClearsTheGradient) {
    CircularProgressView ring;
    const auto config = ring.config();
    ring.strokeGradient(QLinearGradient(0, 0, 1, 1)).lineWidth(2).size(14);
    EXPECT_TRUE(config->storkeGradient.has_value());
    ring.strokeColor(Qt::red);
    EXPECT_FALSE(config->storkeGradient.has_value());
    EXPECT_EQ(config->size, 14);
    EXPECT_EQ(ring.sizeHint(), QSize(14, 14));
    // Two views made without a config never share one.
    CircularProgressView other;
    EXPECT_NE(other.config(), ring.config());
    // Nonsense progress draws nothing new and counts nothing.
    ring.progress(std::nan(""));
    EXPECT_FALSE(ring.isCounting());
}

class Toggle : public KitTest {
protected:
    ToggleButton* make(bool isOn) {
        auto* label = new QLabel("Show replies");
        return add(new ToggleButton(isOn, [this] { ++actions; }, label));
    }
    void flip(ToggleButton* toggle) {
        QTest::mouseClick(toggle->control(), Qt::LeftButton);
        EXPECT_EQ(actions, ++expectedActions);  // the action runs at once, before the reset
        QApplication::processEvents();
    }
    int actions = 0;
    int expectedActions = 0;
};

TEST_F(Toggle, ShowsTheOwnersValueAndSnapsBackWhenTheOwnerKeepsIt) {
    ToggleButton* toggle = make(true);
    EXPECT_TRUE(toggle->localIsOn());
    saveScreenshot(grabbed(toggle), "toggle-on");
    flip(toggle);
    EXPECT_TRUE(toggle->localIsOn());  // the owner ignored it
    EXPECT_EQ(actions, 1);

    // An owner that follows the action.
    ToggleButton* follower = make(false);
    saveScreenshot(grabbed(follower), "toggle-off");
    QObject::connect(follower->control(), &QAbstractButton::clicked, follower,
                     [follower] { follower->setIsOn(!follower->isOn()); });
    flip(follower);
    EXPECT_TRUE(follower->localIsOn());
    EXPECT_EQ(actions, 2);

    // The owner changes the value without a flip: the switch moves, no action.
    toggle->setIsOn(false);
    EXPECT_FALSE(toggle->localIsOn());
    EXPECT_EQ(actions, 2);

    // Keyboard flips count as flips.
    toggle->control()->setFocus();
    QTest::keyClick(toggle->control(), Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(actions, 3);
    EXPECT_FALSE(toggle->localIsOn());
}

TEST_F(Toggle, SwitchColours) {
    ToggleButton* on = make(true);
    ToggleButton* off = make(false);
    const QImage onImage = render(on->control());
    const QImage offImage = render(off->control());
    EXPECT_TRUE(closeColors(onImage.pixelColor(4, 11), kLightAccent));
    EXPECT_TRUE(closeColors(onImage.pixelColor(27, 11), Qt::white, 10));  // the knob on the right
    EXPECT_TRUE(closeColors(offImage.pixelColor(10, 11), Qt::white, 10));  // the knob on the left
}

}  // namespace
