/*
 * Tests a member by decoding it into a sink that drops the bytes, then folds the decoder's outcome
 * into a MemberStatus. CheckMemberData positions the source, runs the decoder and copies its
 * findings, while StatusOf does the folding and MemberStatusText puts a status into words. Nothing
 * is kept between calls except the source's position, which the check moves.
 */
#include "MemberCheck.h"

#include "BoundedText.h"
#include "OzfMemberData.h"

namespace ozf {

namespace {

// Takes the decoded bytes and keeps none of them.
class DiscardingSink final : public ozf::ByteSink {
public:
    bool Write(const void*, uint32_t) override { return true; }
};

MemberStatus StatusOf(const ozf::DecodeResult& decoded) {
    switch (decoded.status) {
    case ozf::DecodeStatus::Done:
        return decoded.passedOver > 0 ? MemberStatus::TrailingData : MemberStatus::Good;
    case ozf::DecodeStatus::TooShort:
        // Leftover bytes outrank a short length: with 10 bytes recorded, 8 decoded and 3 left
        // after the gzip stream, the answer is TrailingData, not SizeMismatch.
        return decoded.passedOver > 0 ? MemberStatus::TrailingData : MemberStatus::SizeMismatch;
    case ozf::DecodeStatus::TooLong:
        return MemberStatus::SizeMismatch;
    case ozf::DecodeStatus::CutShort:
        return MemberStatus::CutShort;
    case ozf::DecodeStatus::Corrupt:
        return MemberStatus::Corrupt;
    case ozf::DecodeStatus::OutOfMemory:
        return MemberStatus::OutOfMemory;
    case ozf::DecodeStatus::ReadFailed:
    case ozf::DecodeStatus::WriteFailed:
        // DiscardingSink accepts every write, so WriteFailed does not arise from CheckMemberData.
        break;
    }
    return MemberStatus::ReadFailed;
}

} // namespace

MemberCheckResult CheckMemberData(ozf::ByteSource& source, uint32_t dataOffset,
                                  uint32_t compressedSize, uint32_t recordedSize) {
    MemberCheckResult result;
    // DecodeMemberData reads from wherever the source stands, so the seek has to come first.
    if (!source.Seek(dataOffset)) {
        result.status = MemberStatus::ReadFailed;
        return result;
    }
    DiscardingSink sink;
    ozf::DecodeResult decoded = ozf::DecodeMemberData(source, compressedSize, recordedSize, sink);
    result.status = StatusOf(decoded);
    result.gzip = decoded.gzip;
    result.decodedLength = decoded.decodedLength;
    CopyWhole(result.detail, decoded.detail);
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

} // namespace ozf
