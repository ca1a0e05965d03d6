// The wave files the player takes: PCM formats within bounds, chunks passed over, short and lying files.
#include <gtest/gtest.h>

#include <string>

#include "WaveBytes.h"
#include "platform/phone/WaveFile.h"
#include "support/TempDir.h"

using namespace plat;
using namespace wavebytes;

// Feeds wave bytes built in memory to WaveFile::parse, and files on disk to WaveFile::parseFile,
// checking both the verdict and the format that is filled in. The table puts its waves together
// from chunks, so the expected offsets can be added up by hand. Accepted rows are compared field
// by field, refused ones by the verdict alone. The second test writes to a temporary folder to
// cover reading from disk, a missing file and the size limit.
TEST(WaveFile, FormatsThePlayerTakesAndThoseItRefuses)
{
    const std::string fmt16 = chunk("fmt ", fmt(1, 22050, 16));
    const std::string samples = chunk("data", std::string(100, '\x10'));
    const struct {
        const char* name;
        std::string bytes;
        bool taken;
        int channels, rate, bits;
        // The offset counts from the start of the file: 12 bytes of RIFF header, 8 + 16 of format
        // chunk and 8 of data header make 44. The LIST chunk with a 3-byte body adds 8 + 3 and a
        // padding byte, hence 56.
        size_t dataOffset, dataBytes;
    } rows[] = {
        {"mono 16 bits", pcm(100), true, 1, 22050, 16, 44, 100},
        {"stereo 8 bits at 8000", riff(chunk("fmt ", fmt(2, 8000, 8)) + samples), true, 2, 8000, 8, 44, 100},
        {"a list chunk of odd length before the data",
         riff(fmt16 + chunk("LIST", "abc") + samples), true, 1, 22050, 16, 56, 100},
        {"a longer format body", riff(chunk("fmt ", fmt(1, 22050, 16) + le16(0)) + samples), true, 1, 22050, 16, 46,
         100},
        {"data claimed beyond the file: as far as it goes, whole frames",
         riff(fmt16) + "data" + le32(1000) + std::string(51, '\0'), true, 1, 22050, 16, 44, 50},
        {"not PCM", riff(chunk("fmt ", fmt(1, 22050, 16, 3)) + samples), false, 0, 0, 0, 0, 0},
        {"three channels", riff(chunk("fmt ", fmt(3, 22050, 16)) + samples), false, 0, 0, 0, 0, 0},
        {"24 bits", riff(chunk("fmt ", fmt(1, 22050, 24)) + samples), false, 0, 0, 0, 0, 0},
        {"a rate below 8000", riff(chunk("fmt ", fmt(1, 4000, 16)) + samples), false, 0, 0, 0, 0, 0},
        {"a rate above 48000", riff(chunk("fmt ", fmt(1, 96000, 16)) + samples), false, 0, 0, 0, 0, 0},
        {"data before the format", riff(samples + fmt16), false, 0, 0, 0, 0, 0},
        {"no data", riff(fmt16), false, 0, 0, 0, 0, 0},
        {"empty data", riff(fmt16 + chunk("data", "")), false, 0, 0, 0, 0, 0},
        {"a format chunk cut short", riff("fmt " + le32(16) + std::string(8, '\0')), false, 0, 0, 0, 0, 0},
        {"a chunk claiming more than there is", riff(fmt16 + chunk("LIST", "abcd").substr(0, 8)) + samples, false, 0, 0,
         0, 0, 0},
        {"not RIFF", "RIFX" + pcm().substr(4), false, 0, 0, 0, 0, 0},
        {"only the header", std::string("RIFF\x24\0\0\0WAVEfmt ", 16), false, 0, 0, 0, 0, 0},
        {"nothing", "", false, 0, 0, 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WaveFormat format;
        // The size is passed because the bytes contain zeros. A wrong verdict ends the whole test
        // here, so the rows after it do not run.
        ASSERT_EQ(row.taken, WaveFile::parse(reinterpret_cast<const uint8_t*>(row.bytes.data()), row.bytes.size(),
                                             format));
        // The zeros in a refused row are fillers, not values the parser must leave behind.
        if (!row.taken)
            continue;
        EXPECT_EQ(row.channels, format.channels);
        EXPECT_EQ(row.rate, format.samplesPerSecond);
        EXPECT_EQ(row.bits, format.bitsPerSample);
        EXPECT_EQ(row.dataOffset, format.dataOffset);
        EXPECT_EQ(row.dataBytes, format.dataBytes);
    }
}

TEST(WaveFile, FilesAreReadWholeUpToTheLongestPrompt)
{
    TempDir folder;
    WaveFormat format;
    folder.write("a.wav", pcm(300));
    // Asserted, since the byte count below means something only after a successful parse.
    ASSERT_TRUE(WaveFile::parseFile(folder.file("a.wav"), format));
    EXPECT_EQ(300u, format.dataBytes);
    EXPECT_FALSE(WaveFile::parseFile(folder.file("missing.wav"), format));
    // Longer than any prompt: refused unread.
    folder.write("long.wav", pcm(WaveFile::MAX_DATA_BYTES + 64 * 1024 + 2));
    EXPECT_FALSE(WaveFile::parseFile(folder.file("long.wav"), format));
}
