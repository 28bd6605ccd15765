/*
 * Finds the picture that previews an archive and works out the size to scale a picture to.
 * FindArchivePicture walks the catalogue into a PictureSink, which notes one candidate of each
 * format, then decodes the chosen member from a second source over the same bytes through a
 * VectorSink. The picture is returned only when decoding is done and its first bytes suit the
 * format.
 */
#include "ArchivePicture.h"

#include "OzfFormat.h"
#include "OzfMemberData.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace exchange {

namespace {

// Only the name is folded, and only A to Z, so the suffix must be given in lower case.
bool EndsWithFolded(std::string_view name, std::string_view suffix) {
    if (name.size() < suffix.size())
        return false;
    std::string_view tail = name.substr(name.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    return true;
}

// The first member of each format, in the catalogue's order.
class PictureSink final : public ozf::CatalogueSink {
public:
    bool AddMember(const ozf::MemberRecord& member, const char* name) override {
        if (!bmp && EndsWithFolded(name, ".bmp"))
            bmp = Found{member, name};
        else if (!jpeg && EndsWithFolded(name, ".jpg"))
            jpeg = Found{member, name};
        // The walk goes on after a match, because a .bmp listed after a .jpg is still preferred.
        return true;
    }
    void SetFormatVersion(uint32_t) override {}
    void SetTrailerPosition(uint32_t) override {}

    struct Found {
        ozf::MemberRecord member;
        std::string name;
    };
    std::optional<Found> bmp, jpeg;
};

class VectorSink final : public ozf::ByteSink {
public:
    explicit VectorSink(std::vector<uint8_t>& out) : m_out(out) {}
    bool Write(const void* data, uint32_t n) override {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_out.insert(m_out.end(), bytes, bytes + n);
        return true;
    }

private:
    std::vector<uint8_t>& m_out;
};

bool BeginsAs(PictureFormat format, const std::vector<uint8_t>& bytes) {
    static const uint8_t kBmp[] = {'B', 'M'};
    static const uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
    const uint8_t* magic = format == PictureFormat::Bmp ? kBmp : kJpeg;
    size_t length = format == PictureFormat::Bmp ? sizeof kBmp : sizeof kJpeg;
    // The length is tested first, so memcmp never reads past a short picture.
    return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
}

} // namespace

std::optional<ArchivePictureMember> FindArchivePicture(const uint8_t* data, size_t size,
                                                       uint32_t maxBytes) {
    if (size > UINT32_MAX)
        return std::nullopt;
    ozf::MemoryByteSource records(data, size);
    PictureSink sink;
    // A catalogue that does not read whole still names the members it read before the fault.
    ozf::WalkCatalogue(records, 0, sink);
    // The choice is final: when the .bmp is too large or does not decode, the .jpg is not tried.
    const std::optional<PictureSink::Found>& found = sink.bmp ? sink.bmp : sink.jpeg;
    if (!found || found->member.uncompressedSize > maxBytes)
        return std::nullopt;
    ArchivePictureMember picture;
    picture.format = sink.bmp ? PictureFormat::Bmp : PictureFormat::Jpeg;
    picture.name = found->name;
    // Reserved after the check above, so the size an archive records cannot ask for more than
    // maxBytes.
    picture.bytes.reserve(found->member.uncompressedSize);
    ozf::MemoryByteSource memberData(data, size);
    VectorSink out(picture.bytes);
    if (!memberData.Seek(found->member.dataOffset) ||
        ozf::DecodeMemberData(memberData, found->member.compressedSize,
                              found->member.uncompressedSize, out)
                .status != ozf::DecodeStatus::Done ||
        !BeginsAs(picture.format, picture.bytes))
        return std::nullopt;
    return picture;
}

PictureSize FitWithin(PictureSize size, uint32_t box) {
    // Leaves early because the scaling below divides by a side; each side is just capped at box.
    if (size.width == 0 || size.height == 0 || box == 0)
        return {std::min(size.width, box), std::min(size.height, box)};
    if (size.width <= box && size.height <= box)
        return size;
    // The longer side becomes box; the shorter one is rounded to the nearest pixel.
    uint64_t w = size.width, h = size.height;
    // For 300 x 200 in box 100 the height is (200 * 100 + 150) / 300 = 67. For 1000 x 2 the
    // division gives 0, which max raises to 1. The 64-bit operands keep the product of two 32-bit
    // numbers from overflowing.
    if (w >= h)
        return {box, static_cast<uint32_t>(std::max<uint64_t>(1, (h * box + w / 2) / w))};
    return {static_cast<uint32_t>(std::max<uint64_t>(1, (w * box + h / 2) / h)), box};
}

} // namespace exchange
