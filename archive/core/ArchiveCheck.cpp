/*
 * Checks an archive without writing any of it out, then words the outcome for the user. The
 * catalogue walk reads one byte source and hands each member to a sink, which counts it against
 * the limits, tests its name and reads its data from a second source. Sink and caller share one
 * result by reference, so a status set during the walk is what the caller gets back. The wording
 * works from that result alone, limits included.
 */
#include "ArchiveCheck.h"

#include "BoundedText.h"
#include "MemberCheck.h"
#include "OzfNames.h"

#include <cstdio>

namespace ozf {

namespace {

// Tests each member as the catalogue walk reports it and keeps the first fault.
class CheckingSink final : public ozf::CatalogueSink {
public:
    CheckingSink(ozf::ByteSource& data, const ozf::ArchiveLimits& limits, CheckKeepGoing keepGoing,
                 void* context, ArchiveCheckResult& result)
        : m_data(data), m_tally(limits), m_keepGoing(keepGoing), m_context(context),
          m_result(result) {}

    bool AddMember(const ozf::MemberRecord& member, const char* name) override {
        // A limit passed is the fault, whatever an earlier member's fault was, and the walk
        // goes no further.
        if (!m_tally.Add(member.uncompressedSize)) {
            // A stop asked for by the caller outranks a limit passed later; the walk ends in both
            // cases.
            if (m_result.status != ArchiveCheckStatus::Stopped)
                Fail(m_tally.Size() == ozf::ArchiveSize::TooManyMembers
                         ? ArchiveCheckStatus::TooManyMembers
                         : ArchiveCheckStatus::TooLarge,
                     "", "");
            return false;
        }
        // After a fault or a stop, members are still counted but no longer tested. So if member 2
        // is bad and member 10 passes a limit, the limit is what gets reported.
        if (m_result.status != ArchiveCheckStatus::Good)
            return true;
        // Asked once before a member's tests, not during them; with a null callback the check
        // can't be stopped.
        if (m_keepGoing != nullptr && !m_keepGoing(m_context)) {
            m_result.status = ArchiveCheckStatus::Stopped;
            return true;
        }
        // The name goes first, so a member with both an unsafe name and bad data is reported for
        // its name.
        if (!ozf::IsSafeRelativeName(name)) {
            Fail(ArchiveCheckStatus::HostileMember, name, "");
            return true;
        }
        ozf::MemberCheckResult checked = ozf::CheckMemberData(
            m_data, member.dataOffset, member.compressedSize, member.uncompressedSize);
        if (checked.status != ozf::MemberStatus::Good)
            Fail(ArchiveCheckStatus::BadMember, name, ozf::MemberStatusText(checked.status));
        return true;
    }
    void SetFormatVersion(uint32_t) override {}
    void SetTrailerPosition(uint32_t) override {}

    uint64_t Members() const { return m_tally.Members(); }

private:
    void Fail(ArchiveCheckStatus status, const char* name, const char* reason) {
        m_result.status = status;
        CopyTextCut(m_result.member, sizeof m_result.member, name); // only shown to the user
        m_result.reason = reason;
    }

    ozf::ByteSource& m_data;
    ozf::ArchiveTally m_tally;
    CheckKeepGoing m_keepGoing;
    void* m_context;
    ArchiveCheckResult& m_result;
};

} // namespace

ArchiveCheckResult CheckArchive(ozf::ByteSource& records, ozf::ByteSource& data,
                                const ozf::ArchiveLimits& limits, CheckKeepGoing keepGoing,
                                void* context) {
    ArchiveCheckResult result;
    // Kept with the result so that the message can quote the limit that was passed.
    result.limits = limits;
    CheckingSink sink(data, limits, keepGoing, context, result);
    OZF_ERROR walked = ozf::WalkCatalogue(records, 0, sink);
    // What the sink found stands whatever the walk returned; the walk's own error counts only when
    // no member was at fault.
    if (result.status != ArchiveCheckStatus::Good)
        return result;
    // Tested before the member count, so a walk that fails before its first member gives
    // NotAnArchive, not NoMembers.
    if (walked != OZF_ERROR_NONE)
        result.status = ArchiveCheckStatus::NotAnArchive;
    else if (sink.Members() == 0)
        result.status = ArchiveCheckStatus::NoMembers;
    return result;
}

} // namespace ozf

namespace ozf {

// Leaves out empty for Good and Stopped, which have no fault to describe.
void DescribeArchiveFault(const ArchiveCheckResult& result, char* out, size_t cap) {
    // A message for the user: a long member name in it is cut to fit.
    ClearText(out, cap);
    switch (result.status) {
    case ArchiveCheckStatus::Good:
    case ArchiveCheckStatus::Stopped:
        return;
    case ArchiveCheckStatus::NotAnArchive:
        CopyTextCut(out, cap, "it is not a whole archive");
        return;
    case ArchiveCheckStatus::NoMembers:
        CopyTextCut(out, cap, "it holds no files");
        return;
    case ArchiveCheckStatus::TooManyMembers:
    case ArchiveCheckStatus::TooLarge: {
        char text[96];
        // The byte limit is shown in whole MiB, rounded down: 1572864 bytes reads as 1.
        if (result.status == ArchiveCheckStatus::TooManyMembers)
            std::snprintf(text, sizeof text, "it holds more than %lu files",
                          static_cast<unsigned long>(result.limits.maxMembers));
        else
            std::snprintf(text, sizeof text, "its files come to more than %llu MiB",
                          static_cast<unsigned long long>(result.limits.maxBytes >> 20));
        CopyTextCut(out, cap, text);
        return;
    }
    case ArchiveCheckStatus::HostileMember:
    case ArchiveCheckStatus::BadMember:
        // The message is built from left to right, so when out is short the end is lost first, the
        // reason before the name.
        CopyTextCut(out, cap, "its file \"");
        AppendTextCut(out, cap, result.member);
        AppendTextCut(out, cap,
                      result.status == ArchiveCheckStatus::HostileMember
                          ? "\" would be written outside its folder"
                          : "\" is bad: ");
        AppendTextCut(out, cap, result.reason);
        return;
    }
}

} // namespace ozf
