// Pictures for the exchange's tests: BMP and JPEG bytes made in memory, good and hostile.
#pragma once

#include <cstdint>
#include <string>

namespace exchange_test {

// A 24-bit BMP of width x height pixels, its colours made from seed.
std::string BmpImage(uint32_t width, uint32_t height, uint8_t seed = 0);

// The 54 header bytes of a 24-bit BMP that says it holds width x height pixels, and no pixels.
std::string BmpHeaderOnly(uint32_t width, uint32_t height);

// A baseline JPEG of width x height pixels (libjpeg-turbo's encoder).
std::string JpegImage(uint32_t width, uint32_t height);

// The width and height in a JPEG's first frame header; 0 x 0 when it has none.
struct JpegSize {
    uint32_t width = 0;
    uint32_t height = 0;
};
JpegSize JpegFrameSize(const std::string& jpeg);

} // namespace exchange_test
