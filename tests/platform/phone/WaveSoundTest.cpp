// Wave-file playback records every request; only a wave file the player takes counts as played.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "WaveBytes.h"
#include "platform/phone/WaveSound.h"
#include "platform/text/Utf8.h"
#include "support/DeviceRootScope.h"
#include "support/TempDir.h"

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
    TempDir debug;
    setenv("OSTREL_DEBUG_LOG", debug.file("debug.log").c_str(), 1);
    for (const Row& row : rows)
        EXPECT_EQ(row.played, playWaveFile(row.path, row.toTheEnd));
    unsetenv("OSTREL_DEBUG_LOG");
    // The debug output has a line for each request, in order.
    std::string lines;
    for (const Row& row : rows)
        lines += "sound: " + toUtf8(row.path) + (row.played ? " played\n" : " not played\n");
    EXPECT_EQ(lines, debug.read("debug.log"));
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

// With sound output on, a played file's samples reach the host's audio device: here SDL's disk driver, which writes
// what it is given into a file at the pace of playing. Output off again, plays are recorded only.
TEST(WaveSound, WithOutputOnTheSamplesReachTheAudioDevice) {
    DeviceRootScope root;
    TempDir folder;
    std::string samples;
    for (int i = 0; i < 400; i++)
        samples += char(i * 7 + 1);
    using namespace wavebytes;
    root.write("Sound/ramp.wav", riff(chunk("fmt ", fmt(1, 22050, 16)) + chunk("data", samples)));
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", folder.file("heard.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    ASSERT_TRUE(startSoundOutput());
    EXPECT_TRUE(playWaveFile(u"\\Sound\\ramp.wav", true));
    stopSoundOutput();
    const std::string heard = folder.read("heard.raw");
    EXPECT_EQ(samples, heard.substr(0, samples.size())) << "the samples, in order, first";

    EXPECT_TRUE(playWaveFile(u"\\Sound\\ramp.wav", true));
    EXPECT_EQ(heard, folder.read("heard.raw")) << "output off: nothing more reaches the device";
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    clearRecordedWavePlays();
}
