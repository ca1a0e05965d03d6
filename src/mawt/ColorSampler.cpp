// The colour quantizer's process-wide sampler state.
#include "mawt/ColorSampler.h"

std::atomic<uint32_t> ColorSampler::state{0};
