// Wave-file playback of the phone: every request is recorded, and on this device the sound goes nowhere.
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
// file is missing or holds no wave sound.
bool playWaveFile(const std::u16string& devicePath, bool toTheEnd);

// The requests since the last clear, in order.
std::vector<WavePlay> recordedWavePlays();
void clearRecordedWavePlays();

}  // namespace plat
