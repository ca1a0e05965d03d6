// Wave-file playback of the phone: every request is recorded; with sound output on (a window and an audio device),
// a file the player takes is also heard.
#pragma once

#include <string>
#include <vector>

namespace plat {

// One request: the file's device path, whether the caller waited for the end, and whether a wave file was there.
struct WavePlay {
    std::u16string path;
    bool toTheEnd = false;
    bool played = false;
};

// Plays the wave file at the device path, returning at once or (toTheEnd) when it has been played. False when the
// file is missing or holds no wave sound. Each request is also written to the debug output as a line
// "sound: PATH played" (or "not played").
bool playWaveFile(const std::u16string& devicePath, bool toTheEnd);

// Sound output through the host's audio device: on when the device opens (false when there is none), off again
// before the window's library goes. A play starts by ending the one before, as on the phone.
bool startSoundOutput();
void stopSoundOutput();

// The requests since the last clear, in order.
std::vector<WavePlay> recordedWavePlays();
void clearRecordedWavePlays();

}  // namespace plat
