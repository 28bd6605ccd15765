// A member's data written as zlib's gzip file writer (mode "wb") writes it, and decoded the way zlib's gzip file reader (mode "rb") decodes a file that holds
// exactly those bytes, straight to and from the archive without a gzip file of their own, and never
// past the member's end. Free of windows.h: the bytes come through an ozf::ByteSource and go to a
// ByteSink.
//
// The reader's rules: data that begins with the gzip magic bytes is one or more gzip streams one
// after the other (each checked against its CRC-32 and length); bytes after a stream that begin
// no other stream are passed over; data that does not begin with the magic bytes (an empty or a
// one-byte member included) is plain bytes, copied as they are.
//
// Every member records its decoded length. Decoding stops as soon as the output would pass it,
// and data that ends short of it fails too, so a member can never write more than it says.
#pragma once

#include "OzfFormat.h"

#include <cstdint>

namespace ozf {

// Takes decoded bytes.
class ByteSink {
public:
    // False when the bytes cannot be taken whole; decoding then stops.
    virtual bool Write(const void* data, uint32_t n) = 0;

protected:
    ~ByteSink() = default;
};

enum class DecodeStatus {
    Done,
    ReadFailed,  // the source cannot give a byte that the member has
    CutShort,    // the gzip data ends before its stream does
    Corrupt,     // inflate refuses the data, or its CRC-32 or length does not match
    WriteFailed, // the sink refused bytes
    OutOfMemory,
    TooLong,     // the data decodes to more bytes than recorded; none past them reached the sink
    TooShort,    // the data ends whole, but with fewer bytes than recorded
};

struct DecodeResult {
    DecodeStatus status = DecodeStatus::Done;
    bool gzip = false;          // the data began with the gzip magic bytes
    uint64_t decodedLength = 0; // bytes handed to the sink, never more than the recorded length
    uint32_t passedOver = 0;    // bytes after the last gzip stream that begin no other one
    char detail[96] = {};       // inflate's own message for Corrupt, else empty
};

// Input is read in chunks of up to kDecodeChunk bytes and decoded through one output buffer of
// that size, whatever the member's size.
constexpr uint32_t kDecodeChunk = 65536;

// Decodes the size bytes that source gives from its current position into sink. Reads no more
// than size bytes, and hands the sink no more than recordedLength bytes (the member record's
// uncompressed size, compared in 64 bits).
DecodeResult DecodeMemberData(ByteSource& source, uint32_t size, uint64_t recordedLength,
                              ByteSink& sink);

enum class EncodeStatus {
    Done,
    ReadFailed,  // the source could not be read to its end
    WriteFailed, // the sink refused bytes
    OutOfMemory,
};

struct EncodeResult {
    EncodeStatus status = EncodeStatus::Done;
    uint64_t readLength = 0;    // source bytes compressed
    uint64_t writtenLength = 0; // gzip bytes handed to the sink
};

// Compresses everything that source gives from its position to its end into one gzip file in
// sink: the bytes zlib's gzip writer makes (deflate level 6, 15 window bits, memory level 8, the
// default strategy; header time 0, no optional fields), with the operating-system byte 0x0b.
// Reads in blocks of kDecodeChunk bytes.
EncodeResult EncodeMemberData(ByteSource& source, ByteSink& sink);

} // namespace ozf
