// Wave-file playback records every request; only a wave file the player takes counts as played.
#include <gtest/gtest.h>

#include <string>

#include "WaveBytes.h"
#include "platform/phone/WaveSound.h"
#include "support/DeviceRootScope.h"

using namespace plat;

TEST(WaveSound, RequestsAreRecordedAndOnlyWaveFilesPlay) {
    DeviceRootScope root;
    root.write("Sound/a.wav", wavebytes::pcm());
    root.write("Sound/header.wav", std::string("RIFF\x24\0\0\0WAVEfmt ", 16));
    root.write("Sound/text.wav", "just some text here");
    root.write("Sound/short.wav", "RIFF");
    clearRecordedWavePlays();
    struct Row {
        const char16_t* path;
        bool toTheEnd;
        bool played;
    };
    const Row rows[] = {
        {u"\\Sound\\a.wav", false, true},
        {u"\\Sound\\a.wav", true, true},
        {u"\\Sound\\missing.wav", true, false},
        {u"\\Sound\\text.wav", false, false},
        {u"\\Sound\\short.wav", false, false},
        {u"\\Sound\\header.wav", false, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.played, playWaveFile(row.path, row.toTheEnd));
    std::vector<WavePlay> plays = recordedWavePlays();
    ASSERT_EQ(std::size(rows), plays.size());
    for (size_t i = 0; i < plays.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::u16string(rows[i].path), plays[i].path);
        EXPECT_EQ(rows[i].toTheEnd, plays[i].toTheEnd);
        EXPECT_EQ(rows[i].played, plays[i].played);
    }
    clearRecordedWavePlays();
    EXPECT_TRUE(recordedWavePlays().empty());
}
