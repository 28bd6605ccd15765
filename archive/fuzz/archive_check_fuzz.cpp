// libFuzzer target for the downloader's archive check over arbitrary bytes: it ends with one of
// its answers, a member at fault fits its field, and a good archive walks whole with members.
#include "ArchiveCheck.h"
#include "FuzzCheck.h"
#include "OzfFormat.h"

#include <cstring>

namespace {

class CountingSink final : public ozf::CatalogueSink {
public:
    bool AddMember(const ozf::MemberRecord&, const char*) override {
        ++members;
        return true;
    }
    void SetFormatVersion(uint32_t) override {}
    void SetTrailerPosition(uint32_t) override {}
    unsigned long members = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ozf;
    ozf::MemoryByteSource records(data, size), bytes(data, size);
    ozf::ArchiveLimits limits = ozf::LimitsFromSettings(1, 64);
    ArchiveCheckResult result = CheckArchive(records, bytes, limits, nullptr, nullptr);
    Require(Terminated(result.member, sizeof result.member));
    Require(result.reason != nullptr);
    Require(result.status != ArchiveCheckStatus::Stopped);
    char text[512];
    DescribeArchiveFault(result, text, sizeof text);
    Require(Terminated(text, sizeof text));
    if (result.status == ArchiveCheckStatus::Good) {
        ozf::MemoryByteSource again(data, size);
        CountingSink sink;
        Require(ozf::WalkCatalogue(again, 0, sink) == OZF_ERROR_NONE);
        Require(sink.members > 0 && sink.members <= limits.maxMembers);
    }
    return 0;
}
