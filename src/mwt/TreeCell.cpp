// A table cell that shows one tree node.
#include "mwt/TreeCell.h"

#include <cstdint>

#include "mawt/Event.h"
#include "mawt/FontMetrics.h"
#include "mawt/Graphics.h"
#include "mawt/Rectangle.h"
#include "mbase/Math.h"
#include "mwt/ImageResource.h"
#include "mwt/MwtClassIds.h"
#include "mwt/Skin.h"
#include "mwt/SkinRP.h"
#include "mwt/TreeNode.h"

namespace {
constexpr int OPAQUE = 256;
}

bool TreeCell::instanceof(int classId) const { return classId == OID_TREECELL || MWTComponent::instanceof(classId); }

void TreeCell::update(Graphics& g, bool force)
{
    if (!node || !skinRP)
        return;
    // The levels' widths come from the skin: their sum is taken in 64 bits and held at the int range.
    int64_t left = 0;
    for (int i = 0; i < node->depth; ++i) {
        const Rectangle& level = node->levels[i];
        if (level.width <= 0)
            continue;
        if (skin && skin->image)
            skin->image->drawRegion(&level, &g, Math::clampToInt(left), 0, OPAQUE);
        left += level.width;
    }
    if (node->icon && iconBox) {
        g.drawImage(node->icon, Math::clampToInt(left), 0, iconBox->width, iconBox->height, 0, 0, iconBox->width,
                    iconBox->height, OPAQUE);
        left += iconBox->width;
    }
    Font* f = node->font ? node->font : font;
    if (!f)
        return;
    g.setFont(*f);
    FontMetrics* metrics = skinRP->getFontMetrics(*f);
    // Without metrics the text has no place: the levels and the icon stay as drawn.
    if (!metrics)
        return;
    const int textWidth = metrics->stringWidth(node->text);
    Rectangle clip;
    g.getClipBounds(clip);
    g.clipRect(Math::clampToInt(left + 2), 0, textWidth + 2, bounds.height);
    MWTComponent::update(g, force);
    g.resetClip();
    g.clipRect(clip);
    g.setColor(node->colour ? *node->colour : *foreground);
    const int h = bounds.height;
    g.drawString(node->text, Math::clampToInt(left + 4), h - (h - metrics->getHeight()) / 2 - metrics->getDescent());
    skinRP->releaseFontMetrics(metrics);
}

int TreeCell::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    if (id != 501 || !node || !parent)
        return 0;
    // A node without levels has no expander column.
    const int d = node->depth;
    const int64_t w = d > 0 ? node->levels[d - 1].width : 0;
    const bool onExpander = d > 0 && x > (d - 1) * w && x < d * w;
    if (onExpander || (event && event->clickCount >= 2))
        return parent->handleSkinEvent(node->expanded ? COLLAPSE : EXPAND, this, 0, 0, true, nullptr, nullptr);
    parent->repaint();
    return parent->handleSkinEvent(SELECT, this, 0, 0, true, nullptr, nullptr);
}
