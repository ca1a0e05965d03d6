// test-labels: threads
// The glyph table from several threads: lock-free lookups while other threads render and link glyphs.
#include "FontTestRuntime.h"

#include <thread>

#include "bitmapgraphics/DISystemFontRendererProvider.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/Exception.h"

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

// Every renderer takes its glyph records from the one pool of the package, each under its own lock: two fonts
// loading or rendering glyphs on two threads (the map's labels and the widgets' texts) must not take the same
// bytes from it.
TEST_F(GlyphTableThreadsTest, RenderersSharingThePoolLoadGlyphsOnTwoThreads)
{
    // A glyph file of 1500 glyphs whose code bytes and width tell their character.
    DIBitmapFontRendererEntry source(context->glyphPool, nullptr, 1);
    for (int c = 0x100; c < 0x100 + 1500; c++) {
        std::string row(1 + c % 23, '#');
        row[0] = '.';
        handMade(source, (MCHAR)c, {row.c_str(), row.c_str()}, 2, 0, 3);
    }
    ByteArrayOutputStream out;
    Exception* error = nullptr;
    source.write(&out, error);
    ASSERT_EQ(error, nullptr);
    std::vector<uint8_t> file(out.getBuffer(), out.getBuffer() + out.size());
    for (int round = 0; round < 4; round++) {
        DIBitmapFontRendererEntry a(context->glyphPool, nullptr, 1), b(context->glyphPool, nullptr, 1);
        std::thread other([&] {
            ByteArrayInputStream in(file.data(), (int)file.size(), false);
            Exception* e = nullptr;
            b.read(&in, e);
            delete e;
        });
        ByteArrayInputStream in(file.data(), (int)file.size(), false);
        Exception* e = nullptr;
        a.read(&in, e);
        delete e;
        other.join();
        for (DIBitmapFontRendererEntry* r : {&a, &b}) {
            for (int c = 0x100; c < 0x100 + 1500; c++) {
                DIGlyph* g = r->getGlyph((MCHAR)c);
                DIGlyph* want = source.getGlyph((MCHAR)c);
                ASSERT_NE(g, nullptr) << c;
                ASSERT_EQ(g->width, want->width) << c;
                ASSERT_EQ(std::vector<uint8_t>(g->codeBytes(), g->codeBytes() + g->codeSize),
                          std::vector<uint8_t>(want->codeBytes(), want->codeBytes() + want->codeSize))
                    << c;
            }
        }
    }
}

}
