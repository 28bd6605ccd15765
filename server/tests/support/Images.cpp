/*
 * Makes BMP and JPEG bytes in memory and reads the frame size out of JPEG bytes. Both BMP
 * functions share one header builder, JpegImage takes libjpeg through a whole compression, and
 * JpegFrameSize walks the marker segments without decoding. Pixels are computed from their
 * coordinates, so equal arguments give equal pictures.
 */
#include "Images.h"

#include <cstdio>
#include <jpeglib.h>

#include <memory>
#include <vector>

namespace exchange_test {

namespace {

// Writes the low byte first, into bytes that out must already hold: 54 over 4 bytes becomes 36 00
// 00 00 in hex.
void PutLe(std::string& out, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string BmpHeader(uint32_t width, uint32_t height, uint32_t pixelBytes) {
    std::string header(54, '\0');
    header[0] = 'B';
    header[1] = 'M';
    PutLe(header, 2, 54 + pixelBytes, 4);
    PutLe(header, 10, 54, 4);
    PutLe(header, 14, 40, 4);
    PutLe(header, 18, width, 4);
    PutLe(header, 22, height, 4);
    PutLe(header, 26, 1, 2);
    PutLe(header, 28, 24, 2);
    PutLe(header, 34, pixelBytes, 4);
    return header;
}

} // namespace

std::string BmpImage(uint32_t width, uint32_t height, uint8_t seed) {
    // BMP rows are padded to a multiple of 4 bytes: width 5 has 15 bytes of colour in a row of 16.
    const uint32_t row = (width * 3 + 3) / 4 * 4;
    std::string pixels(static_cast<size_t>(row) * height, '\0');
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            size_t at = static_cast<size_t>(y) * row + x * 3;
            pixels[at] = static_cast<char>(x + seed);
            pixels[at + 1] = static_cast<char>(y);
            pixels[at + 2] = static_cast<char>(x ^ y);
        }
    }
    return BmpHeader(width, height, static_cast<uint32_t>(pixels.size())) + pixels;
}

std::string BmpHeaderOnly(uint32_t width, uint32_t height) {
    return BmpHeader(width, height, 0);
}

std::string JpegImage(uint32_t width, uint32_t height) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // Set before the compressor is created; this standard handler ends the process on a fatal
    // error.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> line(static_cast<size_t>(width) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        for (uint32_t x = 0; x < width; ++x) {
            line[x * 3] = static_cast<unsigned char>(x);
            line[x * 3 + 1] = static_cast<unsigned char>(cinfo.next_scanline);
            line[x * 3 + 2] = 128;
        }
        JSAMPROW rows[] = {line.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The buffer's final address and size are known only once compression has finished, and its
    // bytes are copied before free.
    std::string out(reinterpret_cast<const char*>(buffer), size);
    free(buffer);
    return out;
}

JpegSize JpegFrameSize(const std::string& jpeg) {
    auto byte = [&jpeg](size_t at) { return static_cast<uint8_t>(jpeg[at]); };
    for (size_t at = 2; at + 9 < jpeg.size();) {
        if (byte(at) != 0xFF)
            return {};
        uint8_t marker = byte(at + 1);
        size_t length = (static_cast<size_t>(byte(at + 2)) << 8) | byte(at + 3);
        if (marker >= 0xC0 && marker <= 0xC3)
            return {(static_cast<uint32_t>(byte(at + 7)) << 8) | byte(at + 8),
                    (static_cast<uint32_t>(byte(at + 5)) << 8) | byte(at + 6)};
        // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
        // puts the next at 20.
        at += 2 + length;
    }
    return {};
}

} // namespace exchange_test
