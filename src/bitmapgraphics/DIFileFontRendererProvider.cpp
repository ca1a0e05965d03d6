// Renderers loaded from pre-rendered glyph files of a stream dictionary (a folder or the font archive).
#include "bitmapgraphics/DIFileFontRendererProvider.h"

#include "bitmapgraphics/DIBitmapFontRendererEntry.h"
#include "mawt/Font.h"
#include "mbase/Exception.h"
#include "mbase/InputStream.h"
#include "mbase/InputStreamDictionary.h"
#include "mbase/Log.h"

namespace MDIG {

// Turns a font into the name of a glyph file, opens it in the stream dictionary and reads a
// renderer from it. No stream, a failed open and a failed read all give null, so a caller with
// several providers can ask the next one. The dictionary is deleted with the provider only if
// ownsFonts is set.
DIFileFontRendererProvider::~DIFileFontRendererProvider()
{
    if (ownsFonts)
        delete fonts;
}

DIBitmapFontRendererEntry* DIFileFontRendererProvider::createRenderer(const Font* font)
{
    String family;
    int shift;
    splitName(font, sizeShift, family, shift);
    String fileName;
    // For size 12 and shift 2 the name is made for size 48.
    DIBitmapFontRendererEntry::makeFileName(fileName, family, font->getStyle(), supersampledSize(font->getSize(), shift));
    Exception* error = nullptr;
    InputStream* in = fonts->open(fileName, error);
    if (error) {
        String message(u"IOException while opening file ");
        message.append(fileName);
        message.append(u" InputStreamDictionary.");
        message.append(error->getMessage());
        Log::getLog()->log(message, 4);
        delete error;
        delete in;
        return nullptr;
    }
    if (!in)
        return nullptr;
    DIBitmapFontRendererEntry* renderer = new DIBitmapFontRendererEntry(pool, nullptr, shift);
    renderer->read(in, error);
    // A separate error keeps a failed close from replacing the read's result: only the read
    // decides whether the renderer is kept.
    Exception* closeError = nullptr;
    in->close(closeError);
    delete closeError;
    delete in;
    if (!error)
        return renderer;
    delete error;
    delete renderer;
    String message(u"Error while loading font file ");
    message.append(fileName);
    message.append(u".");
    Log::getLog()->log(message, 4);
    return nullptr;
}

}
