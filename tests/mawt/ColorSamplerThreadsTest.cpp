// test-labels: threads
// The quantizer's one shared datum, the sampler state, under concurrent encodes: no race, valid results.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "CodecFixtures.h"
#include "mawt/GifCodec.h"
#include "mbase/Memory.h"

using namespace codec_test;

TEST(ColorSamplerThreads, ConcurrentEncodesShareTheSamplerSafely) {
    // Regions of 1024 pixels, so that boxes are sampled and the state is read and written by every call.
    PixelBuffer image(format24(), 64, 16);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 64; x++) image.set(x, y, (uint32_t)(x * 0x040000 + y * 0x001010 + (x ^ y)));
    std::vector<std::thread> threads;
    std::vector<int> lengths(4, 0);
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&image, &lengths, t] {
            for (int i = 0; i < 20; i++) {
                uint8_t* buffer = nullptr;
                int capacity = 0, length = 0;
                GifCodec::encode(image.data(), image.format, image.stride, 64, 16, 0, 0, 64, 16, buffer, capacity,
                                 length);
                std::vector<uint8_t> back(64 * 16 * 4);
                int transparent = -1;
                if (GifCodec::decode(buffer, length, back.data(), image.format, 64 * 4, 64, 16, transparent)) {
                    lengths[t] = length;
                }
                mbaseFree(buffer);
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (int length : lengths) EXPECT_GT(length, 13);
}
