// test-labels: threads
// A frame with controls painted by the message loop on the headless screen, saved as PNG and checked at named
// places. OSTREL_TOOLKIT_PNG=<path> keeps the picture; OSTREL_TOOLKIT_SHOW=<seconds> shows the same frame in an
// SDL2 window for that long (stylus, keys and soft keys work), when a display is there.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "mawt/NativeButton.h"
#include "mawt/NativeLabel.h"
#include "mawt/NativeList.h"
#include "mawt/NativeTextField.h"
#include "mawt/Panel.h"
#include "mawt/Rectangle.h"
#include "platform/display/Display.h"
#include "platform/gdi/GdiFont.h"
#include "support/ScreenWindow.h"
#include "support/ToolkitRuntime.h"

namespace {

// Paints a frame with a panel, native controls and a plain component through the message loop,
// then samples the screen at points worked out from their bounds. Positions add up from parent to
// child: the panel is at 10, 10, so a control at 120, 20 in it appears at 130, 30. The components
// are local objects, so the test disposes of the frame and empties the panel itself. The screen
// returns to headless only after the runtime has been torn down.
class ToolkitScreenTest : public ToolkitRuntimeTest {
protected:
    void SetUp() override
    {
        ToolkitRuntimeTest::SetUp();
        seconds = screenwindow::openIfAsked("OSTREL_TOOLKIT_SHOW", "Ostrel toolkit");
    }
    void TearDown() override
    {
        ToolkitRuntimeTest::TearDown();
        screenwindow::resetHeadless();
    }

    int seconds = 0;
    std::vector<SeenEvent> log;
};

TEST_F(ToolkitScreenTest, AFrameWithControlsIsPaintedAndSavedAsPng)
{
    Rectangle bounds(0, 0, 480, 640);
    Recorder<Frame> frame(log, String(u"Ostrel"), 0, &bounds);
    // The recorder paints its area in fill, so it is given the background colour that the checks
    // expect.
    frame.fill = frame.background;
    Recorder<Panel> form(log);
    form.fill = form.background;
    form.setBounds(10, 10, 460, 200);
    NativeLabel label(String(u"Name"), 0);
    label.setBounds(10, 20, 100, 24);
    NativeTextField field(String(u"Ostrel"), 20);
    field.setBounds(120, 20, 200, 24);
    NativeButton button(String(u"OK"));
    button.setBounds(340, 20, 100, 24);
    NativeList list(5, false);
    list.setBounds(10, 60, 200, 120);
    for (const char16_t* item : {u"Harbour", u"Old town", u"Lakeside"})
        list.add(String(item));
    list.select(1);
    Recorder<Component> swatch(log);
    swatch.fill.setRGB(0xFF0000);
    swatch.setBounds(300, 300, 60, 60);
    form.add(&label);
    form.add(&field);
    form.add(&button);
    form.add(&list);
    frame.add(&form);
    frame.add(&swatch);
    frame.show();
    pump();
    // Drawing outside of paint, through a graphics over the window.
    Graphics* g = swatch.getGraphics();
    ASSERT_NE(nullptr, g);
    g->setColor(Color(0, 0, 255, 0));
    // Relative to the swatch, so it covers 300 to 310 on the screen. The pump has already painted
    // the red, which this must lie over; 350, 350 stays red.
    g->fillRect(0, 0, 10, 10);
    // The caller owns the graphics.
    delete g;

    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_TOOLKIT_PNG", root.file("toolkit.png")));

    const plat::ColorRef white = plat::makeColorRef(255, 255, 255), face = plat::makeColorRef(192, 192, 192),
                         shadow = plat::makeColorRef(128, 128, 128), black = plat::makeColorRef(0, 0, 0),
                         highlight = plat::makeColorRef(0, 0, 128);
    EXPECT_EQ(white, pixel(5, 300)) << "frame";
    EXPECT_EQ(face, pixel(12, 200)) << "panel";
    EXPECT_EQ(shadow, pixel(130, 40)) << "text field border";
    // Near the right end of the field, clear of its short text.
    EXPECT_EQ(white, pixel(320, 40)) << "text field inside";
    EXPECT_EQ(black, pixel(350, 40)) << "button outline";
    EXPECT_EQ(white, pixel(351, 35)) << "button's lit edge";
    EXPECT_EQ(face, pixel(440, 45)) << "button face";
    const int rowHeight = ((plat::GdiFont*)plat::GdiObject::stock(plat::GdiObject::SYSTEM_FONT))->metrics().height + 2;
    // The list starts at 70 on the screen and item 1 is the second row, so its middle is one and a
    // half rows down. The x lies beyond the item's text.
    EXPECT_EQ(highlight, pixel(200, 70 + rowHeight + rowHeight / 2)) << "selected list row";
    EXPECT_EQ(white, pixel(200, 70 + rowHeight / 2)) << "list row";
    int ink = 0;
    for (int y = 30; y < 54; y++)
        for (int x = 20; x < 120; x++)
            ink += pixel(x, y) == black;
    // A low bound, since the exact number of black pixels depends on the font.
    EXPECT_GT(ink, 20) << "label text";
    EXPECT_EQ(plat::makeColorRef(255, 0, 0), pixel(350, 350)) << "swatch";
    EXPECT_EQ(plat::makeColorRef(0, 0, 255), pixel(305, 305)) << "drawn outside of paint";

    // Runs after the checks, so that input in the window cannot change what they see.
    if (seconds > 0)
        screenwindow::runFor(toolkit, seconds);
    frame.dispose();
    // The controls are declared after the panel and so destroyed before it; taking them out first
    // leaves it no pointers to them.
    form.remove(&label);
    form.remove(&field);
    form.remove(&button);
    form.remove(&list);
}

} // namespace
