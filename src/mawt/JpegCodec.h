// JPEG decoding over libjpeg: size from the header, and scanlines written straight into pixel memory.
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
