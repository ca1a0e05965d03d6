// test-labels: threads
// The glyph table from several threads: lock-free lookups while other threads render and link glyphs.
#include "FontTestRuntime.h"

#include <thread>

#include "bitmapgraphics/DISystemFontRendererProvider.h"

using namespace MDIG;

namespace {

class GlyphTableThreadsTest : public FontTestRuntime {};

TEST_F(GlyphTableThreadsTest, ConcurrentLookupsRenderEachGlyphOnce)
{
    Font f = font(u"Sans", 0, 10);
    DIBitmapFontRendererEntry renderer(context->glyphPool, &f, 1);
    std::vector<DIGlyph*> seen[4];
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&, t] {
            for (int c = 0x41; c < 0x41 + 120; c++)
                seen[t].push_back(renderer.getGlyph((MCHAR)(t % 2 ? 0x41 + 0x41 + 119 - c : c)));
        });
    for (auto& th : threads)
        th.join();
    for (int c = 0x41; c < 0x41 + 120; c++) {
        DIGlyph* g = renderer.getGlyph((MCHAR)c);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(seen[0][(size_t)(c - 0x41)], g);
        EXPECT_EQ(seen[2][(size_t)(c - 0x41)], g);
        EXPECT_EQ(seen[1][(size_t)(0x41 + 119 - c)], g);
    }
}

}
