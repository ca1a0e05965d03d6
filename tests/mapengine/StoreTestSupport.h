// Helpers shared by the store tests: a crash medium installed for one test, byte helpers, and damage to a file's
// bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "CrashMedium.h"
#include "mapengine/StoreFileSet.h"
#include "mapengine/StoreMedium.h"
#include "mbase/Exception.h"
#include "mzip/CRC32.h"
#include "support/ByteStrings.h"

// True for the store's messages of a write or growth the medium refused.
inline bool isWriteFailure(const std::string& message) {
    return message.rfind("Write error @ ", 0) == 0 || message.rfind("Out of space @ ", 0) == 0;
}

// Every store file of the test lives on the crash medium; commits do not pause.
class CrashMediumTest : public ::testing::Test {
protected:
    void SetUp() override {
        StoreMedium::setCurrent(&medium);
        StoreFileSet::setCommitWait(0);
        roundBytes = StoreFileSet::getRoundBytes();
    }
    void TearDown() override {
        StoreMedium::setCurrent(nullptr);
        StoreFileSet::setCommitWait(200);
        StoreFileSet::setRoundBytes(roundBytes);
    }

    CrashMedium medium;
    int roundBytes = 0;
};

// Takes over an exception and deletes it when the scope ends.
struct ErrorHolder {
    Exception* err = nullptr;
    ~ErrorHolder() { delete err; }
    std::string message() const { return messageOf(err); }
    void clear() {
        delete err;
        err = nullptr;
    }
};

inline const unsigned char* ubytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

inline std::string bigEndian(int v) {
    uint32_t u = static_cast<uint32_t>(v);
    return bytesOf({static_cast<int>(u >> 24), static_cast<int>((u >> 16) & 255), static_cast<int>((u >> 8) & 255),
                    static_cast<int>(u & 255)});
}

inline int intAt(const std::string& s, size_t at) {
    return static_cast<int>((static_cast<uint32_t>(static_cast<unsigned char>(s[at])) << 24) |
                            (static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16) |
                            (static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8) |
                            static_cast<unsigned char>(s[at + 3]));
}

// The commits of a log's round that the next opening replays, read from the layout: a head of mark 3, the round's
// start, its first commit's number and the CRC-32 of the three; then per commit its number, the byte count of its
// contents and the CRC-32 of number and contents. A commit that is not whole or not numbered next ends the round.
inline int wholeCommits(const std::string& log) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(log.data());
    if (log.size() < 16 || intAt(log, 0) != 3)
        return 0;
    CRC32 head;
    head.update(bytes, 0, 12);
    if (head.value != static_cast<uint32_t>(intAt(log, 12)))
        return 0;
    size_t at = static_cast<size_t>(intAt(log, 4));
    int number = intAt(log, 8);
    int count = 0;
    while (at >= 16 && at + 12 <= log.size()) {
        int length = intAt(log, at + 4);
        if (intAt(log, at) != number || length < 0 || at + 12 + static_cast<size_t>(length) > log.size())
            break;
        CRC32 crc;
        crc.update(bytes, static_cast<int>(at), 4);
        crc.update(bytes, static_cast<int>(at) + 12, length);
        if (crc.value != static_cast<uint32_t>(intAt(log, at + 8)))
            break;
        ++count;
        ++number;
        at += 12 + static_cast<size_t>(length);
    }
    return count;
}

// Damages bytes (not empty) in the way round chooses: bit flips (1 + round % 5 of them), a truncation, a zeroed
// 512-byte block, or random bytes over a stretch of up to 64.
inline void damageBytes(std::string& bytes, int round, std::mt19937& random) {
    switch (round % 4) {
    case 0:
        for (int i = 0; i < 1 + round % 5; ++i)
            bytes[random() % bytes.size()] ^= static_cast<char>(1 << (random() % 8));
        break;
    case 1:
        bytes.resize(random() % bytes.size());
        break;
    case 2: {
        size_t at = (random() % (bytes.size() / 512 + 1)) * 512;
        for (size_t i = at; i < at + 512 && i < bytes.size(); ++i)
            bytes[i] = 0;
        break;
    }
    default:
        for (size_t i = random() % bytes.size(), k = 0; i < bytes.size() && k < 64; ++i, ++k)
            bytes[i] = static_cast<char>(random());
    }
}
