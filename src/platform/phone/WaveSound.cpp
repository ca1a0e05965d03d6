// Wave-file playback: the file is checked for a format the player takes and the request recorded; nothing sounds.
#include "platform/phone/WaveSound.h"

#include <mutex>

#include "platform/fs/DevicePath.h"
#include "platform/phone/WaveFile.h"

namespace plat {

namespace {

std::mutex playsLock;
std::vector<WavePlay> plays;

bool isWaveFile(const std::u16string& devicePath)
{
    WaveFormat format;
    return WaveFile::parseFile(hostPath(devicePath.c_str(), (int)devicePath.size()), format);
}

}  // namespace

bool playWaveFile(const std::u16string& devicePath, bool toTheEnd)
{
    bool played = isWaveFile(devicePath);
    std::lock_guard<std::mutex> held(playsLock);
    plays.push_back(WavePlay{devicePath, toTheEnd, played});
    return played;
}

std::vector<WavePlay> recordedWavePlays()
{
    std::lock_guard<std::mutex> held(playsLock);
    return plays;
}

void clearRecordedWavePlays()
{
    std::lock_guard<std::mutex> held(playsLock);
    plays.clear();
}

}  // namespace plat
