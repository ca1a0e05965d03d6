// Bitmap fonts: the row code, glyphs rendered from the platform's DejaVu faces, the glyph file and its checks,
// the providers and the renderer factory.
#include "FontTestRuntime.h"

#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bitmapgraphics/DIFileFontRendererProvider.h"
#include "bitmapgraphics/DISystemFontRendererProvider.h"
#include "mawt/FontMetrics.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mawt/Rectangle.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/Exception.h"
#include "mbase/FileInputStreamDictionary.h"
#include "mzip/ZipInputStreamDictionary.h"

using namespace MDIG;

namespace {

class GlyphFontTest : public FontTestRuntime {
protected:
    std::vector<uint8_t> codeOf(const DIGlyph* g) { return std::vector<uint8_t>(g->codeBytes(), g->codeBytes() + g->codeSize); }
    // The cells of g decoded row by row.
    std::vector<uint8_t> cellsOf(const DIGlyph* g)
    {
        std::vector<int32_t> states((size_t)g->width + 1), stack(2 * (size_t)g->width + 2);
        std::vector<uint8_t> out;
        GlyphRowCode::Decoder d(g->codeBytes(), g->codeSize);
        for (int r = 0; r < g->height; r++) {
            d.nextRow(states.data(), g->width, stack.data());
            for (int c = 0; c < g->width; c++)
                out.push_back((uint8_t)states[(size_t)c]);
        }
        return out;
    }
    std::vector<uint8_t> fileBytes(DIBitmapFontRendererEntry& r)
    {
        ByteArrayOutputStream out;
        Exception* error = nullptr;
        r.write(&out, error);
        EXPECT_EQ(error, nullptr);
        return std::vector<uint8_t>(out.getBuffer(), out.getBuffer() + out.size());
    }
};

TEST_F(GlyphFontTest, RowCodeOfHandMadeBitmapsIsByteExact)
{
    struct Row {
        const char* name;
        std::vector<const char*> rows;
        std::vector<uint8_t> code;
    } rows[] = {
        // 1 (cells 0-4), 1 (0-2), 0 (0-1), 1 (2), 0 (3-4)
        {"the example row", {"..#.."}, {0x0B}},
        {"an unchanged row costs one 0 bit", {"..#..", "..#.."}, {0x0B}},
        {"empty row", {"....."}, {0x00}},
        // row "##": 1, 1 (cell 0), 1 (cell 1); row ".#" differs by "#.": 1, 1, 0
        {"two rows of two", {"##", ".#"}, {0x1F}},
        {"single cell", {"#"}, {0x01}},
    };
    for (const Row& r : rows) {
        std::vector<uint8_t> cells;
        int w = (int)strlen(r.rows[0]);
        for (const char* line : r.rows)
            for (int x = 0; x < w; x++)
                cells.push_back(line[x] == '#');
        std::vector<uint8_t> code;
        GlyphRowCode::encode(cells.data(), w, (int)r.rows.size(), code);
        EXPECT_EQ(code, r.code) << r.name;
    }
}

TEST_F(GlyphFontTest, RowCodeRoundTripsAndAShortCodeReadsAsEmptyCells)
{
    std::mt19937 rng(4);
    for (int i = 0; i < 200; i++) {
        int w = 1 + rng() % 40, h = 1 + rng() % 40;
        std::vector<uint8_t> cells((size_t)w * h);
        for (auto& c : cells)
            c = rng() % 3 == 0;
        std::vector<uint8_t> code;
        GlyphRowCode::encode(cells.data(), w, h, code);
        std::vector<int32_t> states((size_t)w, 0), stack(2 * (size_t)w + 2);
        // Decoding from an exact-size copy: the sanitizer sees any read past the code.
        std::vector<uint8_t> exact(code);
        size_t cut = exact.size() / 2;
        GlyphRowCode::Decoder full(exact.data(), (int)exact.size()), shortened(exact.data(), (int)cut);
        std::vector<int32_t> states2((size_t)w, 0);
        for (int r = 0; r < h; r++) {
            full.nextRow(states.data(), w, stack.data());
            shortened.nextRow(states2.data(), w, stack.data());
            for (int c = 0; c < w; c++)
                ASSERT_EQ(states[(size_t)c], cells[(size_t)r * w + c]) << i;
        }
    }
}

// A character beyond the first 65536 has one glyph of its own (the face's, or its one replacement box), measured and
// drawn once: the text with it is as wide as the platform's own text of the same characters, not wider by a second
// box for the pair's other half. A lone half keeps a box of its own.
TEST_F(GlyphFontTest, ACharacterBeyondTheFirst65536IsOneGlyph)
{
    Font sans = font(u"DejaVu Sans", 0, 22);
    DIBitmapFontRendererEntry r(context->glyphPool, &sans, 0);
    const uint32_t fork = 0x1F374;
    DIGlyph* g = r.getGlyph(fork);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->code, fork);
    EXPECT_NE(g, r.getGlyph(0xD83C)) << "the pair's first half";
    const struct {
        const char* name;
        std::u16string text;
    } rows[] = {{"the pair", u"x\U0001F374x"}, {"a lone half", u"x\xD83Cx"}, {"two pairs", u"\U0001F374\U0001F374"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Rectangle bounds;
        r.measureString(row.text.c_str(), u'?', &bounds);
        Image* image = Image::createImage(8, 8, 0);
        ASSERT_NE(image, nullptr);
        Graphics* platform = image->getGraphics(nullptr);
        platform->setFont(sans);
        FontMetrics* metrics = platform->getFontMetrics();
        // The pen moved by each character's advance: a pair of halves is one character.
        int advance = 0, bearing = 0, black = 0, ascent = 0, height = 0, pen = 0;
        for (size_t i = 0; i < row.text.size(); ++i) {
            uint32_t c = row.text[i];
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < row.text.size() && row.text[i + 1] >= 0xDC00 &&
                row.text[i + 1] < 0xE000)
                c = 0x10000 + ((c - 0xD800) << 10) + (row.text[++i] - 0xDC00);
            metrics->getGlyphMetrics(c, advance, bearing, black, ascent, height);
            pen += advance;
        }
        EXPECT_NEAR(bounds.width >> 16, metrics->stringWidth(String(row.text.c_str())), 2);
        EXPECT_NEAR(bounds.width >> 16, pen >> 16, 2);
        delete metrics;
        delete platform;
        delete image;
    }
}

TEST_F(GlyphFontTest, PlatformGlyphsOfDejaVu)
{
    Font sans = font(u"Sans", 0, 24);
    DIBitmapFontRendererEntry r(context->glyphPool, &sans, 1);
    EXPECT_GT(r.metrics[4], 20);
    EXPECT_EQ(r.getHeight(), r.metrics[4] << 15);
    DIGlyph* space = r.getGlyph(u' ');
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->width, 0);
    EXPECT_EQ(space->height, 0);
    EXPECT_EQ(space->top, 0);
    EXPECT_EQ(space->xOffset, 0);
    EXPECT_EQ(space->codeSize, 0);
    EXPECT_GT(space->advance, 0);
    DIGlyph* h = r.getGlyph(u'H');
    ASSERT_NE(h, nullptr);
    EXPECT_GT(h->width, 5);
    EXPECT_GT(h->height, 10);
    EXPECT_GT(h->top, 10);
    EXPECT_EQ(r.getGlyph(u'H'), h); // rendered once
    // 'H' has full-height stems: the first decoded row has ink at both sides.
    std::vector<uint8_t> cells = cellsOf(h);
    EXPECT_EQ(cells[0], 1);
    EXPECT_EQ(cells[(size_t)h->width - 1], 1);
    // A glyph whose black box is wider than the font height gets a canvas of its width and is not cut.
    Font small = font(u"Sans", 0, 8);
    DIBitmapFontRendererEntry narrow(context->glyphPool, &small, 0);
    DibImage* probe = makeImage(1, 1, 0);
    Graphics* pg = probe->getGdiGraphics();
    pg->setFont(small);
    FontMetrics* fm = pg->getFontMetrics();
    int found = 0;
    for (int c = 0x2000; c < 0x3400 && found < 3; c++) {
        int advance, bearing, black, ascent, height;
        fm->getGlyphMetrics(c, advance, bearing, black, ascent, height);
        if ((black >> 16) <= narrow.metrics[4])
            continue;
        DIGlyph* wide = narrow.getGlyph((MCHAR)c);
        ASSERT_NE(wide, nullptr);
        EXPECT_GE(wide->width, (black >> 16) - 1) << std::hex << (int)c;
        found++;
    }
    EXPECT_GT(found, 0);
    delete fm;
    delete pg;
    delete probe;
}

TEST_F(GlyphFontTest, GlyphFileRoundTripsAndLoadsWithoutItsEndByte)
{
    Font sans = font(u"Sans", 1, 16);
    DIBitmapFontRendererEntry source(context->glyphPool, &sans, 1);
    const std::u16string text = u"Hamburg 0123 äöü Ωж";
    for (MCHAR c : text)
        source.getGlyph(c);
    std::vector<uint8_t> bytes = fileBytes(source);
    EXPECT_EQ(bytes.back(), 0);
    for (bool withEnd : {true, false}) {
        DIBitmapFontRendererEntry loaded(context->glyphPool, nullptr, 1);
        ByteArrayInputStream in(bytes.data(), (int)bytes.size() - (withEnd ? 0 : 1), false);
        Exception* error = nullptr;
        loaded.read(&in, error);
        ASSERT_EQ(error, nullptr);
        EXPECT_EQ(memcmp(loaded.metrics, source.metrics, sizeof(source.metrics)), 0);
        EXPECT_EQ(loaded.getFont(), nullptr);
        for (MCHAR c : text) {
            DIGlyph* a = source.getGlyph(c);
            DIGlyph* b = loaded.getGlyph(c);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->width, a->width);
            EXPECT_EQ(b->height, a->height);
            EXPECT_EQ(b->top, a->top);
            EXPECT_EQ(b->xOffset, a->xOffset);
            EXPECT_EQ(b->advance, a->advance);
            EXPECT_EQ(codeOf(b), codeOf(a));
        }
        EXPECT_EQ(loaded.getGlyph(u'Q'), nullptr); // not in the file, and no font to render it
    }
}

TEST_F(GlyphFontTest, CorruptGlyphEntriesAreRefused)
{
    DIBitmapFontRendererEntry source(context->glyphPool, nullptr, 1);
    handMade(source, u'a', {"##", "#."}, 2, 0, 3);
    std::vector<uint8_t> good = fileBytes(source);
    // Header 12 bytes, marker, then codeSize (2), code (2), width (2), height (2).
    struct Row {
        const char* name;
        size_t offset;
        uint8_t hi, lo;
    } rows[] = {{"negative code size", 13, 0x80, 0x00}, {"width too large", 17, 0x7F, 0x00},
                {"negative height", 19, 0xFF, 0xFF},     {"ink without height", 19, 0x00, 0x00}};
    for (const Row& r : rows) {
        std::vector<uint8_t> bad(good);
        bad[r.offset] = r.hi;
        bad[r.offset + 1] = r.lo;
        DIBitmapFontRendererEntry loaded(context->glyphPool, nullptr, 1);
        ByteArrayInputStream in(bad.data(), (int)bad.size(), false);
        Exception* error = nullptr;
        loaded.read(&in, error);
        EXPECT_NE(error, nullptr) << r.name;
        delete error;
        EXPECT_EQ(loaded.getGlyph(u'a'), nullptr) << r.name;
    }
    // A code size that runs past the end of the file is an error, not a read beyond it.
    std::vector<uint8_t> bad(good.begin(), good.end() - 2);
    bad[13] = 0x10;
    DIBitmapFontRendererEntry loaded(context->glyphPool, nullptr, 1);
    ByteArrayInputStream in(bad.data(), (int)bad.size(), false);
    Exception* error = nullptr;
    loaded.read(&in, error);
    EXPECT_NE(error, nullptr);
    delete error;
}

TEST_F(GlyphFontTest, GlyphWhoseCodeDoesNotFitTheFileIsSkippedWithALogLine)
{
    DIBitmapFontRendererEntry source(context->glyphPool, nullptr, 1);
    handMade(source, u'a', {"#"}, 1, 0, 2);
    void* memory = context->glyphPool->alloc(sizeof(DIGlyph) + 40000, 8);
    DIGlyph* huge = new (memory) DIGlyph();
    huge->code = u'b';
    huge->width = 1;
    huge->height = 1;
    huge->codeSize = 40000;
    memset(huge->codeBytes(), 0, 40000);
    source.link(huge);
    std::vector<uint8_t> bytes = fileBytes(source);
    EXPECT_NE(logText().find("too long for the glyph file"), std::string::npos);
    DIBitmapFontRendererEntry loaded(context->glyphPool, nullptr, 1);
    ByteArrayInputStream in(bytes.data(), (int)bytes.size(), false);
    Exception* error = nullptr;
    loaded.read(&in, error);
    EXPECT_EQ(error, nullptr);
    EXPECT_NE(loaded.getGlyph(u'a'), nullptr);
    EXPECT_EQ(loaded.getGlyph(u'b'), nullptr);
}

TEST_F(GlyphFontTest, CodesSixtyOneApartShareAChainAndAreBothFound)
{
    DIBitmapFontRendererEntry r(context->glyphPool, nullptr, 2);
    DIGlyph* a = handMade(r, 100, {"#"}, 1, 0, 40);
    DIGlyph* b = handMade(r, 161, {"#"}, 1, 0, 4);
    EXPECT_EQ(r.getGlyph(100), a);
    EXPECT_EQ(r.getGlyph(161), b);
    r.metrics[0] = 40;
    EXPECT_EQ(r.getAscent(), 40 * 16384);
    int advance, xOffset, width, top, height;
    ASSERT_TRUE(r.getCharMetrics(100, &advance, &xOffset, &width, &top, &height));
    EXPECT_EQ(advance, 40 << 14);
    EXPECT_FALSE(r.getCharMetrics(222, &advance, &xOffset, &width, &top, &height));
}

TEST_F(GlyphFontTest, FontArchiveFromDejaVuReadsBackThroughTheFileProvider)
{
    // Glyph files made through the platform-font provider and saveToDirectory...
    context->fontFactory->addProvider(new DISystemFontRendererProvider(context->glyphPool, 1));
    const std::u16string text = u"Potsdamer Platz 12 – Ölmühle";
    struct Face {
        const MCHAR* name;
        int style, size;
    } faces[] = {{u"Sans", 0, 10}, {u"Sans", 1, 12}, {u"Serif:2", 2, 9}};
    ASSERT_EQ(system(("mkdir -p " + root.file("fonts")).c_str()), 0);
    String directory(u"\\fonts");
    std::vector<DIBitmapFontRendererEntry*> made;
    for (const Face& f : faces) {
        Font ft = font(f.name, f.style, f.size);
        DIBitmapFontRendererEntry* r = context->fontFactory->getRenderer(&ft);
        ASSERT_NE(r, nullptr);
        for (MCHAR c : text)
            r->getGlyph(c);
        Exception* error = nullptr;
        DIBitmapFontRendererEntry::saveToDirectory(&directory, r, error);
        ASSERT_EQ(error, nullptr);
        made.push_back(r);
    }
    EXPECT_TRUE(std::ifstream(root.file("fonts/Sans-0-20")).good());
    EXPECT_TRUE(std::ifstream(root.file("fonts/Serif-2-36")).good());
    // ... zipped into a font archive and read back through the glyph-file provider give the same glyphs.
    std::string zip = "cd " + root.path() + "/fonts && python3 -c \"import zipfile,os;z=zipfile.ZipFile('../fonts.zip','w',zipfile.ZIP_DEFLATED);[z.write(n) for n in sorted(os.listdir('.'))];z.close()\"";
    ASSERT_EQ(system(zip.c_str()), 0);
    for (bool archive : {false, true}) {
        InputStreamDictionary* dict = archive ? static_cast<InputStreamDictionary*>(new ZipInputStreamDictionary(String(u"\\fonts.zip")))
                                              : new FileInputStreamDictionary(String(u"\\fonts\\"));
        DIFileFontRendererProvider provider(context->glyphPool, dict, true, 1);
        for (size_t i = 0; i < made.size(); i++) {
            Font ft = font(faces[i].name, faces[i].style, faces[i].size);
            DIBitmapFontRendererEntry* loaded = provider.createRenderer(&ft);
            ASSERT_NE(loaded, nullptr) << archive << " " << i;
            EXPECT_EQ(loaded->sizeShift, made[i]->sizeShift);
            for (MCHAR c : text) {
                DIGlyph* a = made[i]->getGlyph(c);
                DIGlyph* b = loaded->getGlyph(c);
                ASSERT_NE(b, nullptr);
                EXPECT_EQ(cellsOf(b), cellsOf(a));
                EXPECT_EQ(b->top, a->top);
                EXPECT_EQ(b->advance, a->advance);
            }
            delete loaded;
        }
    }
    for (auto* r : made)
        context->fontFactory->releaseRenderer(r);
}

// A save that the disc cannot take whole (a file size limit in a child process stands in for a full disc) reports
// the error and keeps the glyph file that was there: a cut one would load without an error, its missing glyphs
// then never drawn. Nothing of the failed save stays in the folder.
TEST_F(GlyphFontTest, GlyphFileSavedOntoAFullDiscKeepsTheOldFile)
{
    ASSERT_EQ(system(("mkdir -p " + root.file("fonts")).c_str()), 0);
    String directory(u"\\fonts");
    Font sans = font(u"Sans", 0, 10);
    DIBitmapFontRendererEntry renderer(context->glyphPool, &sans, 1);
    for (MCHAR c : std::u16string(u"Hamburg 0123"))
        renderer.getGlyph(c);
    Exception* error = nullptr;
    DIBitmapFontRendererEntry::saveToDirectory(&directory, &renderer, error);
    ASSERT_EQ(error, nullptr);
    const std::string old = root.read("fonts/Sans-0-10");
    ASSERT_GT(old.size(), 100u);
    for (MCHAR c : std::u16string(u"Potsdamer Platz äöü Ωж"))
        renderer.getGlyph(c);
    int ended[2];
    ASSERT_EQ(pipe(ended), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(ended[0]);
        signal(SIGXFSZ, SIG_IGN);
        const rlimit cut{old.size() / 2, old.size() / 2};
        setrlimit(RLIMIT_FSIZE, &cut);
        Exception* failed = nullptr;
        DIBitmapFontRendererEntry::saveToDirectory(&directory, &renderer, failed);
        _exit(failed ? 0 : 1);
    }
    close(ended[1]);
    // The pipe's far end closes with the child.
    pollfd p{ended[0], POLLIN, 0};
    const bool over = child > 0 && poll(&p, 1, 10000) == 1;
    close(ended[0]);
    ASSERT_GT(child, 0);
    if (!over)
        kill(child, SIGKILL);
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_TRUE(over);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failed save was reported as done: " << status;
    EXPECT_EQ(root.read("fonts/Sans-0-10"), old);
    DIR* folder = opendir(root.file("fonts").c_str());
    ASSERT_NE(folder, nullptr);
    std::vector<std::string> names;
    while (dirent* e = readdir(folder))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
    closedir(folder);
    EXPECT_EQ(names, std::vector<std::string>{"Sans-0-10"});
}

TEST_F(GlyphFontTest, FileProviderLogsMissingAndBrokenFiles)
{
    ASSERT_EQ(system(("mkdir -p " + root.file("fonts")).c_str()), 0);
    root.write("fonts/Sans-0-20", std::string("\x00\x01", 2)); // header cut short
    DIFileFontRendererProvider provider(context->glyphPool, new FileInputStreamDictionary(String(u"\\fonts\\")), true, 1);
    Font broken = font(u"Sans", 0, 10);
    DIBitmapFontRendererEntry* none = provider.createRenderer(&broken);
    EXPECT_EQ(none, nullptr);
    delete none;
    EXPECT_NE(logText().find("Error while loading font file Sans-0-20."), std::string::npos);
    Font missing = font(u"Serif", 0, 10);
    EXPECT_EQ(provider.createRenderer(&missing), nullptr);
}

TEST_F(GlyphFontTest, FactorySharesRenderersCountsUsesAndFallsBackToTheDefault)
{
    DIFontRenderFactory* f = context->fontFactory;
    f->addProvider(new DISystemFontRendererProvider(context->glyphPool, 1));
    Font a = font(u"Sans", 0, 12), b = font(u"Sans", 0, 12);
    DIBitmapFontRendererEntry* ra = f->getRenderer(&a);
    DIBitmapFontRendererEntry* rb = f->getRenderer(&b);
    EXPECT_EQ(ra, rb);
    EXPECT_EQ(ra->useCount, 4); // table entry, default, two callers
    f->releaseRenderer(ra);
    f->releaseRenderer(rb);
    // A name suffix ":3" asks for size shift 3 of the family before the colon.
    Font shifted = font(u"Sans:3", 0, 10);
    DIBitmapFontRendererEntry* rs = f->getRenderer(&shifted);
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->sizeShift, 3);
    EXPECT_EQ(rs->font.getSize(), 80);
    f->releaseRenderer(rs);
}

// A coverage cell adds 32768 for each of the 4^s ink subpixels of a device pixel in 32 bits, so s = 8 is the finest
// supersampling that draws; a font name asking for more gets 8. Sizes from outside (skins, painter lines) are
// scaled without overflow.
TEST_F(GlyphFontTest, SizeShiftsAndSizesAskedByFontNamesStayWithinWhatTheRendererHolds)
{
    // A block font at s = 8 and 5 points: 'X' is 2 x 2 device pixels of ink, so its second pixel on each axis is
    // fully covered.
    DIBitmapFontRendererEntry block(context->glyphPool, nullptr, 8);
    std::vector<std::string> rows(512, std::string(512, '#'));
    std::vector<const char*> cells;
    for (const std::string& r : rows)
        cells.push_back(r.c_str());
    handMade(block, u'X', cells, 512, 0, 512);
    ASSERT_EQ(system(("mkdir -p " + root.file("fonts")).c_str()), 0);
    std::vector<uint8_t> bytes = fileBytes(block);
    root.write("fonts/Block-0-1280", std::string(bytes.begin(), bytes.end()));
    DIFileFontRendererProvider provider(context->glyphPool, new FileInputStreamDictionary(String(u"\\fonts\\")), true, 1);
    for (const char* suffix : {"8", "9", "16", "99"}) {
        String name(u"Block:");
        name.append(suffix);
        Font f = font(name.c_str(), 0, 5);
        DIBitmapFontRendererEntry* r = provider.createRenderer(&f);
        ASSERT_NE(r, nullptr) << suffix;
        EXPECT_EQ(r->sizeShift, 8);
        DibImage* image = makeImage(6, 6, 24);
        RenderTarget t{image->pixels, 24, 4, image->stride, 0, 0, 6, 6};
        DIGlyphCache* cache = nullptr;
        r->attachGlyphCache(&cache);
        // Top-left corner at (1, 1).
        r->rasterize(cache, &t, r->getGlyph(u'X'), 1 << 16, 3 << 16, 0x10000, 0, 0xFFFFFF);
        EXPECT_EQ(raw(image, 2, 2), 0xFFFFFFu);
        delete cache;
        delete image;
        delete r;
    }
    // Sizes whose supersampled size passes the int range ask for a file that does not exist.
    for (int size : {0x01000000, INT32_MAX, -0x01000000}) {
        Font f = font(u"Block:8", 0, size);
        EXPECT_EQ(provider.createRenderer(&f), nullptr) << size;
    }
}

TEST_F(GlyphFontTest, FontWithoutAFileGetsTheDefaultWhenOnlyTheFileProviderIsThere)
{
    ASSERT_EQ(system(("mkdir -p " + root.file("fonts")).c_str()), 0);
    DIFontRenderFactory* f = context->fontFactory;
    f->addProvider(new DIFileFontRendererProvider(context->glyphPool, new FileInputStreamDictionary(String(u"\\fonts\\")), true, 1));
    Font none = font(u"Sans", 0, 12);
    EXPECT_EQ(f->getRenderer(&none), nullptr); // nothing was ever made
    DIBitmapFontRendererEntry* d = new DIBitmapFontRendererEntry(context->glyphPool, nullptr, 1);
    f->setDefaultRenderer(d);
    DIBitmapFontRendererEntry* got = f->getRenderer(&none);
    EXPECT_EQ(got, d);
    EXPECT_EQ(f->get(&none), d);
    f->releaseRenderer(got);
}

TEST_F(GlyphFontTest, DestroyingTheFactoryWithARendererInUseLogsOnce)
{
    DIFontRenderFactory* f = context->fontFactory;
    f->addProvider(new DISystemFontRendererProvider(context->glyphPool, 1));
    Font a = font(u"Sans", 0, 12);
    DIBitmapFontRendererEntry* held = f->getRenderer(&a);
    delete f;
    context->fontFactory = nullptr;
    std::string log = logText();
    size_t first = log.find("renderer in usage.");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("renderer in usage.", first + 1), std::string::npos);
    EXPECT_EQ(held->useCount, 1);
    delete held;
}

}
