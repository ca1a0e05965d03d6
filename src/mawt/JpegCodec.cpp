// JPEG decoding over libjpeg: memory or stream source, an error exit that returns to the caller, pixel conversion.
#include "mawt/JpegCodec.h"

#include <csetjmp>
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
    int n = JpegCodec::readSource(src->source, src->buffer, BUFFER_SIZE);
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

// One row of RGB samples packed into pixels of the format's width.
template <typename Pixel>
void packRow(Pixel* p, const JSAMPLE* in, int width, const PixelFormat& f) {
    for (int x = 0; x < width; x++, in += 3) {
        p[x] = (Pixel)((in[0] >> f.redLoss) << f.redShift | (in[1] >> f.greenLoss) << f.greenShift |
                       (in[2] >> f.blueLoss) << f.blueShift);
    }
}

void writeRows(jpeg_decompress_struct& cinfo, uint8_t* pixels, const PixelFormat& f, int stride) {
    const int width = (int)cinfo.output_width;
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)((j_common_ptr)&cinfo, JPOOL_IMAGE, cinfo.output_width * 3, 1);
    uint8_t* out = pixels;
    while (cinfo.output_scanline < cinfo.output_height) {
        jpeg_read_scanlines(&cinfo, row, 1);
        const JSAMPLE* in = row[0];
        if (f.bytesPerPixel == 2) {
            packRow((uint16_t*)out, in, width, f);
        } else {
            packRow((uint32_t*)out, in, width, f);
        }
        out += stride;
    }
}

// Reads the header of the picture in bytes and answers what work(cinfo) answers; false when the library fails on
// the way. work must hold nothing that needs destroying: a library error jumps straight back here.
template <typename Work>
bool withHeader(const uint8_t* bytes, int length, Work work) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    Exception* localError = nullptr;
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

}  // namespace

JpegSource* JpegCodec::setSource(j_decompress_ptr cinfo, InputStream* stream, Exception*& error,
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
        return source->stream->read(buffer, n, source->error);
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
        // Grey-scale pictures are widened to RGB by the library, so they decode like colour ones.
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        if (cinfo.output_components != 3) {
            return false;
        }
        writeRows(cinfo, pixels, format, stride);
        jpeg_finish_decompress(&cinfo);
        return true;
    });
}
