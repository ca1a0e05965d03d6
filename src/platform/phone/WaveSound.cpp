// Wave-file playback: the file is checked for a format the player takes and the request recorded; with sound output
// on, its samples go to the host's audio device.
#include "platform/phone/WaveSound.h"

#include <SDL.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/fs/DevicePath.h"
#include "platform/os/DebugOutput.h"
#include "platform/phone/WaveFile.h"

namespace plat {

namespace {

std::mutex playsLock;
std::vector<WavePlay> plays;

// The audio device of the sound playing now (0: none), and whether output is on; under outputLock.
std::mutex outputLock;
bool outputOn = false;
SDL_AudioDeviceID playing = 0;

// Starts the samples on a device of their own; answers the device, 0 when none opened. Under outputLock.
SDL_AudioDeviceID startSamples(const std::vector<uint8_t>& bytes, const WaveFormat& format)
{
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = format.samplesPerSecond;
    want.format = format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = (Uint8)format.channels;
    want.samples = 1024;
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0)
        return 0;
    if (SDL_QueueAudio(device, bytes.data() + format.dataOffset, (Uint32)format.dataBytes) != 0) {
        SDL_CloseAudioDevice(device);
        return 0;
    }
    SDL_PauseAudioDevice(device, 0);
    return device;
}

void endPlaying()
{
    if (playing != 0)
        SDL_CloseAudioDevice(playing);
    playing = 0;
}

void playOut(const std::vector<uint8_t>& bytes, const WaveFormat& format, bool toTheEnd)
{
    SDL_AudioDeviceID device = 0;
    {
        std::lock_guard<std::mutex> held(outputLock);
        if (!outputOn)
            return;
        endPlaying();
        device = playing = startSamples(bytes, format);
    }
    if (device == 0 || !toTheEnd)
        return;
    // Until the device has taken every sample, and never much longer than the sound lasts: a device that stops
    // taking them does not hold the caller.
    const int frame = format.channels * format.bitsPerSample / 8;
    const auto lasts = std::chrono::milliseconds(format.dataBytes / frame * 1000 / format.samplesPerSecond);
    const auto deadline = std::chrono::steady_clock::now() + lasts + std::chrono::seconds(2);
    for (;;) {
        {
            std::lock_guard<std::mutex> held(outputLock);
            if (playing != device || SDL_GetQueuedAudioSize(device) == 0)
                return;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

bool playWaveFile(const std::u16string& devicePath, bool toTheEnd)
{
    WaveFormat format;
    std::vector<uint8_t> bytes;
    const bool played = WaveFile::readFile(hostPath(devicePath.c_str(), (int)devicePath.size()), bytes, format);
    {
        std::lock_guard<std::mutex> held(playsLock);
        plays.push_back(WavePlay{devicePath, toTheEnd, played});
    }
    // The record also goes to the debug output, where a run without anybody listening can be followed.
    debugOutput((u"sound: " + devicePath + (played ? u" played\n" : u" not played\n")).c_str());
    if (played)
        playOut(bytes, format, toTheEnd);
    return played;
}

bool startSoundOutput()
{
    std::lock_guard<std::mutex> held(outputLock);
    if (outputOn)
        return true;
    // A host without audio keeps recording only.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    outputOn = true;
    return true;
}

void stopSoundOutput()
{
    std::lock_guard<std::mutex> held(outputLock);
    if (!outputOn)
        return;
    endPlaying();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    outputOn = false;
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
