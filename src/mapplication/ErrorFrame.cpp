// A frame that shows a fatal message with an "Exit" button.
#include "mapplication/ErrorFrame.h"

#include <cstdlib>

#include "mawt/Dimension.h"
#include "mawt/Event.h"
#include "mawt/FontMetrics.h"
#include "mawt/Graphics.h"
#include "mawt/NativeButton.h"
#include "mawt/Toolkit.h"

// Centres a small window on the screen, wraps its message by measured text width and ends the
// process on the button or a key press. The constructor creates the button, and the destructor
// takes it out of the frame before deleting it.
ErrorFrame::ErrorFrame(const String& title, const String& text) : Frame(title, 0), message(text)
{
    Dimension screen(0, 0);
    Toolkit::getDefaultToolkit()->getScreenSize(screen);
    Frame::setBounds((screen.width - 200) / 2, (screen.height - 150) / 2, 200, 150);
    exitButton = new NativeButton(String(u"Exit"));
    add(exitButton);
    exitButton->setBounds(75, 100, 50, 25);
    exitButton->show();
}

ErrorFrame::~ErrorFrame()
{
    remove(exitButton);
    delete exitButton;
}

void ErrorFrame::paint(Graphics& g)
{
    g.setColor(background);
    g.fillRect(0, 0, width, height);
    g.setColor(foreground);
    String text(message);
    FontMetrics* metrics = g.getFontMetrics(g.getFont());
    int baseline = 10;
    while (text.length() > 0) {
        // Starting at one character makes each pass shorten the text, even in a very narrow frame,
        // so the outer loop ends. A line grows until it measures at least width - 20, which is 180
        // in a frame 200 wide.
        int n = 1;
        while (n < text.length() && metrics->stringWidth(text.substring(0, n)) < width - 20)
            ++n;
        baseline += 20;
        g.drawString(text.substring(0, n), 10, baseline);
        text.crop(n);
    }
    delete metrics;
}

bool ErrorFrame::handleEvent(Event& event)
{
    if ((event.id == Event::ACTION && event.target == exitButton) || event.id == Event::KEY_PRESSED)
        std::exit(0);
    return false;
}
