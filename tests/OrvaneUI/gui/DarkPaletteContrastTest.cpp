// Controls whose colours come from the palette must stand out from the window in a dark palette
// as in a light one: an outlined button with the default colours, and the radio circles (Qt's
// radio button dressed by the kit, and the kit's radio toggle), on and off.

#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "OrvaneUI/Buttons/OutlinedButtonStyle.h"
#include "OrvaneUI/Buttons/RadioButton.h"
#include "OrvaneUI/Buttons/RadioToggleStyle.h"
#include "OrvaneUI/Style/Contrast.h"
#include "OrvaneUI/Style/KitColors.h"

#include <QRadioButton>

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;

// Pixels standing out at least 3:1 against `window`.
int visiblePixels(const QImage& image, const QColor& window) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (contrastRatio(image.pixelColor(x, y), window) >= 3.0) ++count;
        }
    }
    return count;
}

struct Case {
    const char* name;
    std::function<QWidget*()> make;
    // The part to look at: the circle of a radio, the whole of a button.
    std::function<QWidget*(QWidget*)> part;
    int needed;
};

TEST_F(KitTest, PaletteColouredControlsStandOutInDarkAsInLight) {
    const Case cases[] = {
        {"outlined button, default colours", [] { return OutlinedButtonStyle{}.makeBody("Options", [] {}); },
         [](QWidget* w) { return w; }, 150},
        {"radio button, off", [] { return new RadioButton(false, 8, "Weekly"); },
         [](QWidget* w) { return static_cast<QWidget*>(static_cast<RadioButton*>(w)->control()); }, 12},
        {"radio button, on", [] { return new RadioButton(true, 8, "Daily"); },
         [](QWidget* w) { return static_cast<QWidget*>(static_cast<RadioButton*>(w)->control()); }, 100},
        {"radio toggle, off", [] { return RadioToggleStyle{}.makeBody(false, "Weekly"); },
         [](QWidget* w) { return w; }, 40},
    };
    for (const bool dark : {false, true}) {
        QApplication::setPalette(kitPalette(dark));
        const QColor window = kitPalette(dark).color(QPalette::Window);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (dark ? " (dark)" : " (light)"));
            QWidget* control = inRow(c.make());
            QApplication::processEvents();
            const QImage shot = grabbed(c.part(control));
            saveScreenshot(shot, QStringLiteral("palette-contrast-%1-%2").arg(QString(c.name).replace(' ', '-').remove(','),
                                                                              dark ? "dark" : "light"));
            EXPECT_GE(visiblePixels(shot, window), c.needed);
            delete control->parentWidget();
        }
    }
}

}  // namespace
