// Wave-file playback: the file is checked for its RIFF/WAVE header and the request recorded; nothing sounds.
#include "platform/phone/WaveSound.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/fs/DevicePath.h"

namespace plat {

namespace {

std::mutex playsLock;
std::vector<WavePlay> plays;

bool isWaveFile(const std::u16string& devicePath)
{
    std::FILE* file = std::fopen(hostPath(devicePath.c_str(), (int)devicePath.size()).c_str(), "rb");
    if (!file)
        return false;
    char head[12] = {};
    size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    return got == sizeof head && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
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
