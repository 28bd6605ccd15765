#include "OzfMemberData.h"

#include "BoundedText.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <new>

namespace ozf {

namespace {

constexpr int kGzipWindowBits = 15 + 16; // a 32 KiB window, gzip wrapper only
constexpr int kMemoryLevel = 8;
constexpr int kGzipOs = 0x0b;

// The member's bytes, read chunk by chunk through one buffer of kDecodeChunk bytes.
class MemberInput {
public:
    MemberInput(ByteSource& source, uint8_t* buffer, uint32_t size)
        : m_source(source), m_buffer(buffer), m_next(buffer), m_remaining(size) {}

    // Makes at least want bytes available, or all that the member still has. False when the
    // source cannot give bytes that the member has.
    bool Fill(uint32_t want) {
        if (m_available >= want || m_remaining == 0)
            return true;
        std::memmove(m_buffer, m_next, m_available);
        m_next = m_buffer;
        while (m_available < want && m_remaining > 0) {
            uint32_t room = kDecodeChunk - m_available;
            uint32_t ask = m_remaining < room ? m_remaining : room;
            uint32_t got = 0;
            if (!m_source.Read(m_buffer + m_available, ask, &got) || got == 0 || got > ask)
                return false;
            m_available += got;
            m_remaining -= got;
        }
        return true;
    }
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
    // Bytes of the member not yet consumed, read or not.
    uint32_t Left() const { return m_available + m_remaining; }

private:
    ByteSource& m_source;
    uint8_t* m_buffer;
    uint8_t* m_next;
    uint32_t m_available = 0;
    uint32_t m_remaining;
};

// Passes n decoded bytes on, unless they would take the output past the recorded length.
bool Hand(ByteSink& sink, const uint8_t* data, uint32_t n, uint64_t recordedLength,
          DecodeResult& result) {
    if (n == 0)
        return true;
    if (n > recordedLength - result.decodedLength) {
        result.status = DecodeStatus::TooLong;
        return false;
    }
    if (!sink.Write(data, n)) {
        result.status = DecodeStatus::WriteFailed;
        return false;
    }
    result.decodedLength += n;
    return true;
}

// Inflates one or more gzip streams that follow each other, as the gzip reader does. The output
// buffer goes to the sink whenever it is full and once more as decoding ends, so that the sink
// gets whole buffers but for the last.
void DecodeGzip(MemberInput& in, uint8_t* output, uint64_t recordedLength, ByteSink& sink,
                DecodeResult& result) {
    z_stream z{};
    if (inflateInit2(&z, kGzipWindowBits) != Z_OK) {
        result.status = DecodeStatus::OutOfMemory;
        return;
    }
    uint32_t held = 0; // decoded bytes at the start of output, not yet handed on
    for (;;) {
        if (in.Available() == 0) {
            if (in.AtEnd()) {
                result.status = DecodeStatus::CutShort;
                break;
            }
            if (!in.Fill(1)) {
                result.status = DecodeStatus::ReadFailed;
                break;
            }
        }
        z.next_in = in.Next();
        z.avail_in = in.Available();
        z.next_out = output + held;
        z.avail_out = kDecodeChunk - held;
        int status = inflate(&z, Z_NO_FLUSH);
        in.Consume(in.Available() - z.avail_in);
        held = kDecodeChunk - z.avail_out;
        if (held > recordedLength - result.decodedLength) { // none of it is handed on
            result.status = DecodeStatus::TooLong;
            held = 0;
            break;
        }
        if (held == kDecodeChunk) {
            held = 0;
            if (!Hand(sink, output, kDecodeChunk, recordedLength, result))
                break;
        }
        if (status == Z_OK || (status == Z_BUF_ERROR && in.Available() == 0))
            continue;
        if (status == Z_STREAM_END) {
            if (in.AtEnd())
                break;
            if (!in.Fill(2)) {
                result.status = DecodeStatus::ReadFailed;
                break;
            }
            if (!in.StartsWithGzipMagic()) { // the reader stops here and ignores the rest
                result.passedOver = in.Left();
                break;
            }
            inflateReset(&z);
            continue;
        }
        result.status = status == Z_MEM_ERROR ? DecodeStatus::OutOfMemory : DecodeStatus::Corrupt;
        CopyTextCut(result.detail, sizeof result.detail, z.msg ? z.msg : ""); // a message
        break;
    }
    // The rest goes on however decoding ended, so that the sink has every byte the data gave
    // within the recorded length (a sink that refuses it makes the status WriteFailed).
    if (held > 0)
        Hand(sink, output, held, recordedLength, result);
    inflateEnd(&z);
}

void CopyPlain(MemberInput& in, uint64_t recordedLength, ByteSink& sink, DecodeResult& result) {
    for (;;) {
        if (!Hand(sink, in.Next(), in.Available(), recordedLength, result))
            return;
        in.Consume(in.Available());
        if (in.AtEnd())
            return;
        if (!in.Fill(1)) {
            result.status = DecodeStatus::ReadFailed;
            return;
        }
    }
}

// Runs deflate over what z holds and hands every full or final output buffer to sink.
bool Deflate(z_stream& z, int flush, uint8_t* output, ByteSink& sink, EncodeResult& result) {
    for (;;) {
        z.next_out = output;
        z.avail_out = kDecodeChunk;
        int status = deflate(&z, flush);
        uint32_t produced = kDecodeChunk - z.avail_out;
        if (produced > 0) {
            if (!sink.Write(output, produced)) {
                result.status = EncodeStatus::WriteFailed;
                return false;
            }
            result.writtenLength += produced;
        }
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            result.status = EncodeStatus::OutOfMemory; // deflate fails for no other reason here
            return false;
        }
        // Without room left over, deflate may have more to give.
        if (flush == Z_FINISH ? status == Z_STREAM_END : z.avail_out != 0)
            return true;
    }
}

} // namespace

EncodeResult EncodeMemberData(ByteSource& source, ByteSink& sink) {
    EncodeResult result;
    std::unique_ptr<uint8_t[]> buffers(new (std::nothrow) uint8_t[2 * kDecodeChunk]);
    z_stream z{};
    if (!buffers || deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits,
                                 kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
        result.status = EncodeStatus::OutOfMemory;
        return result;
    }
    gz_header header{}; // time 0, no name, comment, extra field or header CRC
    header.os = kGzipOs;
    uint8_t* input = buffers.get();
    uint8_t* output = buffers.get() + kDecodeChunk;
    bool ok = deflateSetHeader(&z, &header) == Z_OK;
    if (!ok)
        result.status = EncodeStatus::OutOfMemory;
    while (ok) {
        uint32_t got = 0;
        if (!source.Read(input, kDecodeChunk, &got) || got > kDecodeChunk) {
            result.status = EncodeStatus::ReadFailed;
            ok = false;
            break;
        }
        if (got == 0)
            break;
        result.readLength += got;
        z.next_in = input;
        z.avail_in = got;
        ok = Deflate(z, Z_NO_FLUSH, output, sink, result);
    }
    if (ok)
        Deflate(z, Z_FINISH, output, sink, result);
    deflateEnd(&z);
    return result;
}

DecodeResult DecodeMemberData(ByteSource& source, uint32_t size, uint64_t recordedLength,
                              ByteSink& sink) {
    DecodeResult result;
    std::unique_ptr<uint8_t[]> buffers(new (std::nothrow) uint8_t[2 * kDecodeChunk]);
    if (!buffers) {
        result.status = DecodeStatus::OutOfMemory;
        return result;
    }
    MemberInput in(source, buffers.get(), size);
    if (!in.Fill(2)) {
        result.status = DecodeStatus::ReadFailed;
        return result;
    }
    result.gzip = in.StartsWithGzipMagic();
    if (result.gzip)
        DecodeGzip(in, buffers.get() + kDecodeChunk, recordedLength, sink, result);
    else
        CopyPlain(in, recordedLength, sink, result);
    if (result.status == DecodeStatus::Done && result.decodedLength < recordedLength)
        result.status = DecodeStatus::TooShort;
    return result;
}

} // namespace ozf
