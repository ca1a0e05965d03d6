// The record of an answer frame of the map service, decoded as the client's reader decodes it: the tests' view of
// what the client makes of the bytes the test peer sends.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/Exception.h"
#include "mbase/Memory.h"
#include "protocol/TPIO.h"
#include "protocol/VLKNamedRecord.h"

namespace answerframe {

// frame: the two bytes of the frame's kind, then the answer; a reading error fails the calling test.
inline std::unique_ptr<VLKNamedRecord> decode(const std::string& frame)
{
    const std::string body = frame.substr(2);
    unsigned char* copy = static_cast<unsigned char*>(mbaseMalloc(body.size() + 1));
    std::memcpy(copy, body.data(), body.size());
    TPIO in(new ByteArrayInputStream(copy, static_cast<int>(body.size()), true), new ByteArrayOutputStream(8),
            nullptr);
    std::unique_ptr<VLKNamedRecord> record(new VLKNamedRecord());
    Exception* err = nullptr;
    record->readAnswer(&in, err);
    EXPECT_EQ(nullptr, err);
    delete err;
    return record;
}

} // namespace answerframe
