// JPEG over libjpeg: size from the header, scanlines decoded straight into pixel memory, and pixel memory encoded
// into a file in the C heap.
#pragma once

#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

class Exception;
class InputStream;
struct PixelFormat;

// The bytes of one decode: a memory range, or a stream when data is null.
struct JpegSource {
    const uint8_t* data;
    int position;
    int length;
    InputStream* stream;  // not owned
    // Set by the stream's reads; volatile because the decoding call reads it after a library error jumped back.
    Exception* volatile& error;
};

class JpegCodec {
public:
    // The picture's width and height from its header; false when the header does not read.
    static bool readSize(const uint8_t* bytes, int length, int& width, int& height);

    // Decodes the picture into pixels (rows `stride` bytes apart, from the top-left), which must hold at least the
    // size readSize reports. Colour and grey-scale pictures both come out as RGB; false on any library error.
    static bool decode(const uint8_t* bytes, int length, uint8_t* pixels, const PixelFormat& format, int stride);

    // Encodes width x height pixels (rows `stride` bytes apart, from the top-left) as a baseline colour JPEG of the
    // library's quality scale (1 to 100). out receives the file's bytes from the C heap, for the caller to release
    // with free, and length their count. False, with out null and length 0, for a size below 1 or above
    // MAX_ENCODE_SIDE, and when the library fails.
    static bool encode(const uint8_t* pixels, const PixelFormat& format, int stride, int width, int height,
                       int quality, uint8_t*& out, int& length);
    static const int MAX_ENCODE_SIDE = 8192;

    // Installs a source manager over bytes (or stream when bytes is null) on cinfo; the caller deletes the returned
    // record after jpeg_destroy_decompress.
    static JpegSource* setSource(j_decompress_ptr cinfo, InputStream* stream, Exception* volatile& error,
                                 const uint8_t* bytes, int length);
    // Up to n bytes into buffer; 0 or less at the end of the data.
    static int readSource(JpegSource* source, uint8_t* buffer, int n);

    // Source manager call-backs.
    static void initSource(j_decompress_ptr cinfo);
    static boolean fillInputBuffer(j_decompress_ptr cinfo);
    static void skipInputData(j_decompress_ptr cinfo, long count);
    static void termSource(j_decompress_ptr cinfo);

    // Error exit: reports the library's message and jumps back to the call that started the work.
    static void errorExit(j_common_ptr cinfo);
    // Library messages go to the process log.
    static void outputMessage(j_common_ptr cinfo);
};
