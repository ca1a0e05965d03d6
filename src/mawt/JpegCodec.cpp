// JPEG over libjpeg: memory or stream source, an error exit that returns to the caller, pixel conversion, and an
// encoder writing into the C heap.
#include "mawt/JpegCodec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <jerror.h>

#include "mawt/PixelFormat.h"
#include "mbase/Exception.h"
#include "mbase/InputStream.h"
#include "mbase/Log.h"
#include "mbase/String.h"

namespace {

const int BUFFER_SIZE = 4096;

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

struct SourceManager {
    jpeg_source_mgr pub;
    JpegSource* source;
    JOCTET* buffer;
    bool startOfFile;
};

// Refills the source buffer; at the end of the data an end-of-image marker stands in for what is missing.
void refill(j_decompress_ptr cinfo) {
    SourceManager* src = (SourceManager*)cinfo->src;
    JpegSource* source = src->source;
    if (source->data != nullptr && source->position < source->length) {
        // Bytes in memory go to the library whole and uncopied: its fast entropy decoding runs only while a few
        // kilobytes are buffered ahead, which 4096-byte pieces would rarely give it.
        src->pub.next_input_byte = source->data + source->position;
        src->pub.bytes_in_buffer = (size_t)(source->length - source->position);
        source->position = source->length;
        src->startOfFile = false;
        return;
    }
    int n = JpegCodec::readSource(source, src->buffer, BUFFER_SIZE);
    if (n <= 0) {
        if (src->startOfFile) {
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        }
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = (JOCTET)0xFF;
        src->buffer[1] = (JOCTET)JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = (size_t)n;
    src->startOfFile = false;
}

void setUp(jpeg_decompress_struct& cinfo, ErrorManager& err) {
    memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = JpegCodec::errorExit;
    err.pub.output_message = JpegCodec::outputMessage;
}

// The library writes each pixel as one 32-bit word 0xXXRRGGBB (the X byte undefined): B, G, R, X in memory on a
// little-endian machine, X, R, G, B on a big-endian one.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
const J_COLOR_SPACE WORD_SPACE = JCS_EXT_BGRX;
#else
const J_COLOR_SPACE WORD_SPACE = JCS_EXT_XRGB;
#endif

// Channels of the words truncated to the format's bits; constant shifts for the formats images use, so the loop
// compiles to vector code.
template <typename Pixel, int RS, int RL, int GS, int GL, int BS, int BL>
void packWords(Pixel* p, const uint32_t* in, int width) {
    for (int x = 0; x < width; x++) {
        uint32_t w = in[x];
        p[x] = (Pixel)(((w >> 16 & 0xFF) >> RL) << RS | ((w >> 8 & 0xFF) >> GL) << GS | ((w & 0xFF) >> BL) << BS);
    }
}

template <typename Pixel>
void packWords(Pixel* p, const uint32_t* in, int width, const PixelFormat& f) {
    for (int x = 0; x < width; x++) {
        uint32_t w = in[x];
        p[x] = (Pixel)(((w >> 16 & 0xFF) >> f.redLoss) << f.redShift | ((w >> 8 & 0xFF) >> f.greenLoss) << f.greenShift |
                       ((w & 0xFF) >> f.blueLoss) << f.blueShift);
    }
}

bool sameFormat(const PixelFormat& a, const PixelFormat& b) {
    return a.redShift == b.redShift && a.redLoss == b.redLoss && a.greenShift == b.greenShift &&
           a.greenLoss == b.greenLoss && a.blueShift == b.blueShift && a.blueLoss == b.blueLoss &&
           a.bytesPerPixel == b.bytesPerPixel;
}

const PixelFormat FORMAT_888 = {16, 0, 8, 0, 0, 0, 4, 24};
const PixelFormat FORMAT_565 = {11, 3, 5, 2, 0, 3, 2, 16};
const PixelFormat FORMAT_444 = {8, 4, 4, 4, 0, 4, 2, 12};

// Rows asked of the library per call, within a block small enough to stay in the first-level cache.
const int MAX_ROWS_PER_CALL = 16;
const int ROW_BLOCK_BYTES = 16384;

// One row of words packed into the image's pixels.
void packRow(uint8_t* out, const uint32_t* in, int width, const PixelFormat& f) {
    if (sameFormat(f, FORMAT_888)) {
        // Only the X byte differs from the image's 0x00RRGGBB.
        uint32_t* p = (uint32_t*)out;
        for (int x = 0; x < width; x++) {
            p[x] = in[x] & 0x00FFFFFF;
        }
    } else if (sameFormat(f, FORMAT_565)) {
        packWords<uint16_t, 11, 3, 5, 2, 0, 3>((uint16_t*)out, in, width);
    } else if (sameFormat(f, FORMAT_444)) {
        packWords<uint16_t, 8, 4, 4, 4, 0, 4>((uint16_t*)out, in, width);
    } else if (f.bytesPerPixel == 2) {
        packWords((uint16_t*)out, in, width, f);
    } else {
        packWords((uint32_t*)out, in, width, f);
    }
}

// Rows of words in a small block that stays in the cache, a few per library call, then packed into the image.
// Each row starts 4 bytes past a 16-byte boundary: on aligned rows the library's vector code stores past the cache,
// and reading the rows back would then wait for memory.
void writeRows(jpeg_decompress_struct& cinfo, uint8_t* pixels, const PixelFormat& f, int stride) {
    const int width = (int)cinfo.output_width;
    const int rowBytes = (width * 4 + 15) / 16 * 16 + 16;
    const int count = std::max(1, std::min(MAX_ROWS_PER_CALL, ROW_BLOCK_BYTES / rowBytes));
    JSAMPARRAY block = (*cinfo.mem->alloc_sarray)((j_common_ptr)&cinfo, JPOOL_IMAGE, rowBytes * count + 16, 1);
    uint8_t* base = (uint8_t*)(((uintptr_t)block[0] + 15) / 16 * 16 + 4);
    JSAMPROW rows[MAX_ROWS_PER_CALL];
    for (int r = 0; r < count; r++) {
        rows[r] = base + (intptr_t)r * rowBytes;
    }
    uint8_t* out = pixels;
    while (cinfo.output_scanline < cinfo.output_height) {
        int got = (int)jpeg_read_scanlines(&cinfo, rows, (JDIMENSION)count);
        for (int r = 0; r < got; r++, out += stride) {
            packRow(out, (const uint32_t*)rows[r], width, f);
        }
    }
}

// Reads the header of the picture in bytes and answers what work(cinfo) answers; false when the library fails on
// the way. work must hold nothing that needs destroying: a library error jumps straight back here.
template <typename Work>
bool withHeader(const uint8_t* bytes, int length, Work work) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    // Both are read after a library error jumps back, so neither may live in a register only.
    Exception* volatile localError = nullptr;
    JpegSource* volatile source = nullptr;
    setUp(cinfo, err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        delete source;
        delete localError;
        return false;
    }
    jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
    source = JpegCodec::setSource(&cinfo, nullptr, localError, bytes, length);
    bool result = false;
    if (localError == nullptr) {
        jpeg_read_header(&cinfo, TRUE);
        result = work(cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
    delete source;
    delete localError;
    return result;
}

// The encoder's output: one block of the C heap that doubles when the library has filled it. It lives in the
// encoding call's frame, so that the call frees the block after a library error jumps back.
struct DestinationManager {
    jpeg_destination_mgr pub;
    JOCTET* buffer;
    size_t capacity;
};

const size_t FIRST_OUTPUT_BYTES = 16384;

void initDestination(j_compress_ptr cinfo) {
    DestinationManager* dest = (DestinationManager*)cinfo->dest;
    dest->buffer = (JOCTET*)malloc(FIRST_OUTPUT_BYTES);
    if (dest->buffer == nullptr) {
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    }
    dest->capacity = FIRST_OUTPUT_BYTES;
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = dest->capacity;
}

// Called when the block is full, whatever free_in_buffer says.
boolean emptyOutputBuffer(j_compress_ptr cinfo) {
    DestinationManager* dest = (DestinationManager*)cinfo->dest;
    JOCTET* grown = (JOCTET*)realloc(dest->buffer, dest->capacity * 2);
    if (grown == nullptr) {
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
    }
    dest->buffer = grown;
    dest->pub.next_output_byte = grown + dest->capacity;
    dest->pub.free_in_buffer = dest->capacity;
    dest->capacity *= 2;
    return TRUE;
}

void termDestination(j_compress_ptr) {}

// One row of pixels as the library's RGB triples.
void unpackRow(JSAMPROW out, const uint8_t* in, int width, const PixelFormat& f) {
    for (int x = 0; x < width; x++, out += 3) {
        uint32_t pixel = f.bytesPerPixel == 2 ? ((const uint16_t*)in)[x] : ((const uint32_t*)in)[x];
        int red = 0, green = 0, blue = 0;
        f.toChannels(pixel, red, green, blue);
        out[0] = (JSAMPLE)red;
        out[1] = (JSAMPLE)green;
        out[2] = (JSAMPLE)blue;
    }
}

}  // namespace

JpegSource* JpegCodec::setSource(j_decompress_ptr cinfo, InputStream* stream, Exception* volatile& error,
                                 const uint8_t* bytes, int length) {
    SourceManager* src = (SourceManager*)cinfo->src;
    if (src == nullptr) {
        src = (SourceManager*)(*cinfo->mem->alloc_small)((j_common_ptr)cinfo, JPOOL_PERMANENT, sizeof(SourceManager));
        src->buffer = (JOCTET*)(*cinfo->mem->alloc_small)((j_common_ptr)cinfo, JPOOL_PERMANENT, BUFFER_SIZE);
        cinfo->src = &src->pub;
    }
    JpegSource* source = new JpegSource{bytes, 0, length < 0 ? 0 : length, stream, error};
    src->source = source;
    src->startOfFile = false;
    src->pub.init_source = initSource;
    src->pub.fill_input_buffer = fillInputBuffer;
    src->pub.skip_input_data = skipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = termSource;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    return source;
}

int JpegCodec::readSource(JpegSource* source, uint8_t* buffer, int n) {
    if (source->data != nullptr) {
        int count = source->length - source->position;
        if (count > n) {
            count = n;
        }
        if (count <= 0) {
            return 0;
        }
        memcpy(buffer, source->data + source->position, count);
        source->position += count;
        return count;
    }
    if (source->stream != nullptr) {
        Exception* error = source->error;
        int count = source->stream->read(buffer, n, error);
        source->error = error;
        return count;
    }
    return 0;
}

void JpegCodec::initSource(j_decompress_ptr cinfo) {
    ((SourceManager*)cinfo->src)->startOfFile = true;
}

boolean JpegCodec::fillInputBuffer(j_decompress_ptr cinfo) {
    refill(cinfo);
    return TRUE;
}

void JpegCodec::skipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) {
        return;
    }
    jpeg_source_mgr* src = cinfo->src;
    while (count > (long)src->bytes_in_buffer) {
        count -= (long)src->bytes_in_buffer;
        refill(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= (size_t)count;
}

void JpegCodec::termSource(j_decompress_ptr) {}

void JpegCodec::errorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    longjmp(((ErrorManager*)cinfo->err)->jump, 1);
}

void JpegCodec::outputMessage(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    Log::getLog()->log(String("JPEG: ") + text, 4);
}

bool JpegCodec::readSize(const uint8_t* bytes, int length, int& width, int& height) {
    return withHeader(bytes, length, [&](jpeg_decompress_struct& cinfo) {
        width = (int)cinfo.image_width;
        height = (int)cinfo.image_height;
        return true;
    });
}

bool JpegCodec::decode(const uint8_t* bytes, int length, uint8_t* pixels, const PixelFormat& format, int stride) {
    return withHeader(bytes, length, [&](jpeg_decompress_struct& cinfo) {
        // The library writes whole pixel words, straight in the image's layout where it can. Grey-scale pictures
        // are widened to RGB by the library, so they decode like colour ones.
        cinfo.out_color_space = WORD_SPACE;
        jpeg_start_decompress(&cinfo);
        if (cinfo.output_components != 4) {
            return false;
        }
        writeRows(cinfo, pixels, format, stride);
        jpeg_finish_decompress(&cinfo);
        return true;
    });
}

bool JpegCodec::encode(const uint8_t* pixels, const PixelFormat& format, int stride, int width, int height,
                       int quality, uint8_t*& out, int& length) {
    out = nullptr;
    length = 0;
    if (pixels == nullptr || width < 1 || height < 1 || width > MAX_ENCODE_SIDE || height > MAX_ENCODE_SIDE) {
        return false;
    }
    jpeg_compress_struct cinfo;
    ErrorManager err;
    DestinationManager dest;
    memset(&cinfo, 0, sizeof cinfo);
    memset(&dest, 0, sizeof dest);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = JpegCodec::errorExit;
    err.pub.output_message = JpegCodec::outputMessage;
    // dest is filled by the library's calls through its address, so it is in memory when an error jumps back.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        free(dest.buffer);
        return false;
    }
    jpeg_CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
    dest.pub.init_destination = initDestination;
    dest.pub.empty_output_buffer = emptyOutputBuffer;
    dest.pub.term_destination = termDestination;
    cinfo.dest = &dest.pub;
    cinfo.image_width = (JDIMENSION)width;
    cinfo.image_height = (JDIMENSION)height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Colour at full resolution: maps are thin coloured lines on flat areas, which halved chroma would smear.
    cinfo.comp_info[0].h_samp_factor = 1;
    cinfo.comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(&cinfo, TRUE);
    // The row lives in the library's pool, freed with the compressor.
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)((j_common_ptr)&cinfo, JPOOL_IMAGE, (JDIMENSION)width * 3, 1);
    while (cinfo.next_scanline < cinfo.image_height) {
        unpackRow(row[0], pixels + (size_t)cinfo.next_scanline * (size_t)stride, width, format);
        jpeg_write_scanlines(&cinfo, row, 1);
    }
    jpeg_finish_compress(&cinfo);
    const size_t written = dest.capacity - dest.pub.free_in_buffer;
    jpeg_destroy_compress(&cinfo);
    out = dest.buffer;
    length = (int)written;
    return true;
}
