// Graphics over a platform device context, with cached pens, brushes and text colour and a deferred clear.
#pragma once

#include "mawt/Graphics.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/WindowSystem.h"

class GdiGraphics : public Graphics {
public:
    // Not attached: attach before drawing.
    GdiGraphics(int baseLeft, int baseTop, int baseRight, int baseBottom);
    // Disposes, then frees the point buffer and releases the font.
    ~GdiGraphics() override;

    // Draw into a context (paint handlers, screen). The context stays the caller's.
    void attach(plat::DeviceContext* dc);
    // Draw into the image's memory context.
    virtual void attachImage(Image* image);
    // Draw into a context of the window, obtained here and released by dispose.
    void attachWindow(plat::WindowHandle window);

    // Puts back the context's pen, brush and font of attachment and deletes the own pen and brush.
    void dispose() override;
    FontMetrics* getFontMetrics(const Font& font) override;
    using Graphics::getFontMetrics;
    void resetClip() override;
    using Graphics::clipRect;
    void clipRect(int x, int y, int w, int h) override;
    void drawLine(int x1, int y1, int x2, int y2) override;
    void drawRect(int x, int y, int w, int h) override;
    void fillRect(int x, int y, int w, int h) override;
    void drawRoundRect(int x, int y, int w, int h, int arcWidth, int arcHeight) override;
    void fillRoundRect(int x, int y, int w, int h, int arcWidth, int arcHeight, bool outline) override;
    void fillOval(int left, int top, int right, int bottom, bool outline) override;
    void drawPolyline(const int* xs, const int* ys, int n) override;
    void fillPolygon(const int* xs, const int* ys, int n, bool outline) override;
    // The opacity is ignored: images are drawn opaque, leaving out their transparent colour.
    void drawImage(Image* image, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                   int opacity) override;
    void drawImage(Image* image, int x, int y, int w, int h, int opacity) override;
    void drawImage(Image* image, int x, int y, int opacity) override;
    void drawString(const String& s, int x, int y) override;
    void drawStringOpaque(const String& s, int x, int y, const Color& textColor, FontMetrics* metrics) override;
    void flush() override;
    int buildPoints(const int* xs, const int* ys, int n, bool close) override;

    plat::DeviceContext* getContext() const { return context; }

    Color penCacheColor;
    Color textCacheColor;
    Color brushCacheColor;
    bool penValid = false;
    bool textColorValid = false;
    bool brushValid = false;
    plat::DeviceContext* context = nullptr;
    plat::Pen* ownPen = nullptr;
    plat::Brush* ownBrush = nullptr;
    plat::Pen* oldPen = nullptr;
    plat::Brush* oldBrush = nullptr;
    plat::GdiFont* oldFont = nullptr;
    plat::TextMetrics textMetrics = {};
    // The window whose context attachWindow obtained; 0 otherwise.
    plat::WindowHandle window = 0;

protected:
    void preparePen();
    void prepareBrush();
    void prepareText();
    // Runs draw with the stroke style 0 when no outline is wanted, the style restored afterwards.
    template <class Draw>
    void withOutline(bool outline, Draw draw);

private:
    // Keeps the peer of the font selected into the context alive until it is deselected.
    Font selectedFont;
    bool fontSelected = false;
};
