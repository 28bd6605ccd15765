// The picture of an archive that previews it: its first .bmp member, else its first .jpg (names
// compared in any case), read from the archive's bytes under a bound; and the size a picture is
// scaled to. Free of sockets and of any image library: the bytes are decoded elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace exchange {

enum class PictureFormat { Bmp, Jpeg };

struct ArchivePictureMember {
    PictureFormat format = PictureFormat::Bmp;
    std::string name;           // as stored in the archive
    std::vector<uint8_t> bytes; // the member's decoded bytes
};

// The archive's picture member, its bytes decoded. nullopt when the archive has none, when the
// member chosen records more than maxBytes, when its data does not decode to what it records, or
// when its bytes do not begin as its format's do ("BM"; FF D8 FF).
std::optional<ArchivePictureMember> FindArchivePicture(const uint8_t* data, size_t size,
                                                       uint32_t maxBytes);

struct PictureSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// The size of a picture of the given size scaled to fit within box x box, its proportions kept
// (each side at least 1); a picture that fits already keeps its size.
PictureSize FitWithin(PictureSize size, uint32_t box);

} // namespace exchange
