// The map engine package: its context entry, the font registry's providers, and glyph files made for the archive.
#include <gtest/gtest.h>

#include "bitmapgraphics/BitmapContext.h"
#include "bitmapgraphics/DIBitmapFontRendererEntry.h"
#include "bitmapgraphics/DIFileFontRendererProvider.h"
#include "bitmapgraphics/DIFontRenderFactory.h"
#include "bitmapgraphics/DISystemFontRendererProvider.h"
#include "bitmapgraphics/DibImage.h"
#include "mapengine/VorlinkREPackage.h"
#include "mawt/Font.h"
#include "mawt/Toolkit.h"
#include "mbase/Exception.h"
#include "mbase/File.h"
#include "mbase/Vector.h"
#include "platform/display/Display.h"
#include "support/LoggedRuntimeTest.h"

namespace {

// The fixture brings up only the display and the toolkit. Each test calls VorlinkREPackage::init
// and deinit itself, so it can choose the font path and look at the state before and after.
class VorlinkREPackageTest : public LoggedRuntimeTest {
protected:
    void startPackages() override
    {
        plat::Display::reset(plat::DisplayConfig{480, 640, 24, 192});
        Toolkit::init(0);
    }
    void stopPackages() override { Toolkit::deinit(); }
    // Valid only between the package's init and deinit: after deinit the context instance is null,
    // and this goes through it unchecked.
    static MDIG::DIFontRenderFactory* factory() { return BitmapContext::getInstance()->fontFactory; }
    // The element is first taken to be a provider, then dynamic_cast tests its real class and
    // gives null, hence false, for another kind. The index is not checked here, so callers assert
    // the size first.
    template <class T>
    static bool providerIs(int i)
    {
        return dynamic_cast<T*>(static_cast<MDIG::DIFontRendererProvider*>(factory()->providers->elementAt(i)));
    }
};

TEST_F(VorlinkREPackageTest, AnEmptyFontPathInstallsOnlyThePlatformFonts)
{
    EXPECT_EQ(VorlinkREPackage::getInstance(), nullptr);
    VorlinkREPackage::init(0, String(u""), 1);
    ASSERT_NE(VorlinkREPackage::getInstance(), nullptr);
    EXPECT_EQ(DibImage::getFactoryFlags(), 0);
    ASSERT_EQ(factory()->providers->size(), 1);
    EXPECT_TRUE(providerIs<MDIG::DISystemFontRendererProvider>(0));
    VorlinkREPackage::deinit();
    EXPECT_EQ(VorlinkREPackage::getInstance(), nullptr);
    // The bitmap context goes down with the package, and the font factory can no longer be reached
    // through it.
    EXPECT_EQ(BitmapContext::getInstance(), nullptr);
}

TEST_F(VorlinkREPackageTest, GlyphFilesComeFirstFromAFolderOrAnArchive)
{
    // One path names a folder, the other an archive. Each pass ends with deinit, so the second
    // starts without a package.
    for (const char16_t* path : {u"/fonts/", u"\\Ostrel_fonts.zip"}) {
        VorlinkREPackage::init(0, String(path), 1);
        ASSERT_EQ(factory()->providers->size(), 2);
        EXPECT_TRUE(providerIs<MDIG::DIFileFontRendererProvider>(0));
        EXPECT_TRUE(providerIs<MDIG::DISystemFontRendererProvider>(1));
        // A font source that cannot be opened still leaves text to the platform font.
        Font f;
        f.setFont(u"Helvetica", 0, 10, 0, true);
        MDIG::DIBitmapFontRendererEntry* r = factory()->getRenderer(&f);
        EXPECT_NE(r, nullptr);
        // A renderer got from the factory is handed back to it, and before deinit, while factory()
        // still has a context.
        factory()->releaseRenderer(r);
        VorlinkREPackage::deinit();
    }
}

TEST_F(VorlinkREPackageTest, SavedGlyphsAreReadBackFromTheFolder)
{
    Font f;
    f.setFont(u"Helvetica", 0, 10, 0, true);
    Exception* error = nullptr;
    File(String(u"\\glyphs")).mkdir();
    // Saving needs no running package: it comes before init, and error stays null on success.
    VorlinkREPackage::saveFontGlyphs(1, f, u"Ab", String(u"\\glyphs\\"), error);
    ASSERT_EQ(error, nullptr);
    VorlinkREPackage::init(0, String(u"\\glyphs\\"), 1);
    // Only the file provider answers for the saved font when the platform provider is not asked.
    auto* fileProvider = static_cast<MDIG::DIFontRendererProvider*>(factory()->providers->elementAt(0));
    MDIG::DIBitmapFontRendererEntry* r = fileProvider->createRenderer(&f);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r->find(u'A'), nullptr);
    EXPECT_NE(r->find(u'b'), nullptr);
    // This renderer came straight from the provider, not through the factory's getRenderer, so the
    // test deletes it itself.
    delete r;
    VorlinkREPackage::deinit();
}

} // namespace
