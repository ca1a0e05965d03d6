// Fuzzing helpers: the fuzzer's bytes as an input stream, and the service answers they hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/Exception.h"
#include "mbase/Memory.h"
#include "pelox/ServiceRequestHandler.h"
#include "protocol/TPIO.h"
#include "protocol/VLKNamedRecord.h"

// A stream over a copy of the bytes (the stream owns the copy).
inline InputStream* inputOf(const uint8_t* data, size_t size)
{
    unsigned char* copy = static_cast<unsigned char*>(mbaseMalloc(size + 1));
    if (size > 0)
        std::memcpy(copy, data, size);
    return new ByteArrayInputStream(copy, static_cast<int>(size), true);
}

// Reads up to four generic answers from the bytes over the transport and hands each to visit with the response
// record of its service envelope (null when it has none), until the bytes no longer make an answer.
template <typename Visit> void forEachServiceAnswer(const uint8_t* data, size_t size, Visit visit)
{
    TPIO transport(inputOf(data, size), new ByteArrayOutputStream(64), nullptr);
    Exception* err = nullptr;
    for (int i = 0; i < 4 && !err; ++i) {
        VLKNamedRecord answer;
        answer.readAnswer(&transport, err);
        if (err)
            break;
        const int at = ServiceRequestHandler::responseIndex(&answer);
        visit(answer, at >= 0 ? answer.getMGENERIC(at) : nullptr);
    }
    delete err;
}
