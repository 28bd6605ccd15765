/*
 * Checks that one member's stored bytes can be read whole and decode to the length recorded for
 * them; decoded data is counted, not kept. CheckMemberData seeks to the data, looks at its first
 * two bytes and hands the same MemberInput to the gzip or the plain path, so bytes already
 * buffered are not read twice. Both paths set a status just on failure, and the length is compared
 * last.
 */
#include "MemberCheck.h"

#include "BoundedText.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <new>

namespace ozftool {

namespace {

constexpr uint32_t kInputChunk = 16384;
constexpr uint32_t kOutputSize = 65536;
constexpr int kGzipWindowBits = 15 + 16; // a 32 KiB window, gzip wrapper only

// The member's bytes, read chunk by chunk through one buffer.
class MemberInput {
public:
    // size is the member's stored length, not the buffer's: buffer must hold kInputChunk bytes,
    // since Fill works out its room from that constant. The caller keeps ownership of it.
    MemberInput(ozf::ByteSource& source, uint8_t* buffer, uint32_t size)
        : m_source(source), m_buffer(buffer), m_next(buffer), m_remaining(size) {}

    // Makes at least want bytes available, or all that the member still has. False when the
    // source cannot give bytes that the member should have.
    bool Fill(uint32_t want) {
        if (m_available >= want || m_remaining == 0)
            return true;
        // Unread bytes move to the front so that the next read can append to them; with 1 byte
        // left, room is 16383. The ranges may overlap, which memcpy does not allow.
        std::memmove(m_buffer, m_next, m_available);
        m_next = m_buffer;
        while (m_available < want && m_remaining > 0) {
            uint32_t room = kInputChunk - m_available;
            uint32_t ask = m_remaining < room ? m_remaining : room;
            uint32_t got = 0;
            // A short read is fine, as the loop asks again; zero bytes must fail, or the loop
            // would never end.
            if (!m_source.Read(m_buffer + m_available, ask, &got) || got == 0)
                return false;
            m_available += got;
            m_remaining -= got;
        }
        return true;
    }
    // n must not exceed Available(), or the unsigned count wraps round.
    void Consume(uint32_t n) {
        m_next += n;
        m_available -= n;
    }
    bool StartsWithGzipMagic() const {
        return m_available >= 2 && m_next[0] == 0x1f && m_next[1] == 0x8b;
    }
    bool AtEnd() const { return m_available == 0 && m_remaining == 0; }
    uint8_t* Next() const { return m_next; }
    uint32_t Available() const { return m_available; }

private:
    ozf::ByteSource& m_source;
    uint8_t* m_buffer;
    uint8_t* m_next;
    uint32_t m_available = 0;
    // Bytes not yet read from the source; those waiting in the buffer are no longer counted here.
    uint32_t m_remaining;
};

// Inflates one or more gzip streams that follow each other, as the gzip reader does.
void CheckGzip(MemberInput& in, MemberCheckResult& result) {
    std::unique_ptr<uint8_t[]> output(new (std::nothrow) uint8_t[kOutputSize]);
    z_stream z{};
    if (!output || inflateInit2(&z, kGzipWindowBits) != Z_OK) {
        result.status = MemberStatus::OutOfMemory;
        return;
    }
    for (;;) {
        if (in.Available() == 0) {
            if (in.AtEnd()) {
                result.status = MemberStatus::CutShort;
                break;
            }
            if (!in.Fill(1)) {
                result.status = MemberStatus::ReadFailed;
                break;
            }
        }
        z.next_in = in.Next();
        z.avail_in = in.Available();
        z.next_out = output.get();
        z.avail_out = kOutputSize;
        int status = inflate(&z, Z_NO_FLUSH);
        // inflate leaves in avail_in what it did not use: of 100 bytes given with 30 left, 70 are
        // consumed.
        in.Consume(in.Available() - z.avail_in);
        result.decodedLength += kOutputSize - z.avail_out;
        // Z_BUF_ERROR with the input used up means that inflate needs more, so the top of the loop
        // refills or reports CutShort.
        if (status == Z_OK || (status == Z_BUF_ERROR && in.Available() == 0))
            continue;
        if (status == Z_STREAM_END) {
            if (in.AtEnd())
                break;
            // The next stream's magic can straddle two chunks. A single last byte still lets Fill
            // succeed, and is then reported as TrailingData.
            if (!in.Fill(2)) {
                result.status = MemberStatus::ReadFailed;
                break;
            }
            if (!in.StartsWithGzipMagic()) {
                result.status = MemberStatus::TrailingData;
                break;
            }
            // Keeps the window settings for the next stream, while decodedLength goes on adding up
            // over all streams.
            inflateReset(&z);
            continue;
        }
        result.status = status == Z_MEM_ERROR ? MemberStatus::OutOfMemory : MemberStatus::Corrupt;
        CopyText(result.detail, sizeof result.detail, z.msg);
        break;
    }
    inflateEnd(&z);
}

// Plain bytes: the data is the member; it only has to be there.
void CheckPlain(MemberInput& in, MemberCheckResult& result) {
    for (;;) {
        // The first pass counts what CheckMemberData has already buffered; an empty member ends
        // here with length 0.
        result.decodedLength += in.Available();
        in.Consume(in.Available());
        if (in.AtEnd())
            return;
        if (!in.Fill(1)) {
            result.status = MemberStatus::ReadFailed;
            return;
        }
    }
}

} // namespace

MemberCheckResult CheckMemberData(ozf::ByteSource& source, uint32_t dataOffset,
                                  uint32_t compressedSize, uint32_t recordedSize) {
    MemberCheckResult result;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kInputChunk]);
    if (!buffer) {
        result.status = MemberStatus::OutOfMemory;
        return result;
    }
    MemberInput in(source, buffer.get(), compressedSize);
    if (!source.Seek(dataOffset) || !in.Fill(2)) {
        result.status = MemberStatus::ReadFailed;
        return result;
    }
    result.gzip = in.StartsWithGzipMagic();
    if (result.gzip)
        CheckGzip(in, result);
    else
        CheckPlain(in, result);
    // An earlier failure keeps its own, more exact status.
    if (result.status == MemberStatus::Good &&
        static_cast<uint32_t>(result.decodedLength) != recordedSize)
        result.status = MemberStatus::SizeMismatch;
    return result;
}

const char* MemberStatusText(MemberStatus status) {
    switch (status) {
    case MemberStatus::Good:
        return "good";
    case MemberStatus::ReadFailed:
        return "its data cannot be read whole";
    case MemberStatus::CutShort:
        return "its gzip data is cut short";
    case MemberStatus::Corrupt:
        return "its gzip data is corrupt";
    case MemberStatus::TrailingData:
        return "bytes follow its gzip data";
    case MemberStatus::SizeMismatch:
        return "its decoded length differs from its recorded size";
    case MemberStatus::OutOfMemory:
        return "out of memory";
    }
    return "unknown";
}

} // namespace ozftool
