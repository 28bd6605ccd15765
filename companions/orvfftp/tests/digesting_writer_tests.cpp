// A download's writes and digest on a thread of their own: the file holds exactly the bytes given,
// in order, whatever their pieces and however many wait; a restart keeps only the bytes after
// it; a failed write fails the rest and leaves no digest.
#include "DigestingWriter.h"
#include "FileCalls.h"
#include "TestFiles.h"
#include "Win32Owners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace orvfftp;

class DigestingWriterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Open()); }
    // The download's file, made anew and empty.
    bool Open() {
        m_file.Close();
        m_path = m_dir / "download.tmp";
        m_file = FileHandle(CreateFileA(m_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        return m_file.IsValid();
    }
    void TearDown() override { files::SetFaultPlan(files::FaultMode::None, 0); }
    // Puts bytes in pieces of piece bytes; false at the first refused one.
    static bool PutAll(DigestingWriter& writer, const std::vector<unsigned char>& bytes,
                       size_t piece) {
        for (size_t i = 0; i < bytes.size(); i += piece)
            if (!writer.Put(bytes.data() + i, std::min(piece, bytes.size() - i)))
                return false;
        return true;
    }
    std::string DigestOf(DigestingWriter& writer) {
        uint8_t digest[kSha256Size];
        return writer.Digest(digest) ? DigestText(digest) : "(no digest)";
    }
    std::vector<unsigned char> Written() {
        m_file.Close();
        return ReadBytes(m_path);
    }

    TestDir m_dir;
    std::string m_path;
    FileHandle m_file;
};

TEST_F(DigestingWriterTest, TheFileHoldsTheBytesInOrderAndTheirDigest) {
    // Several times what may wait at once, in pieces of every kind of size.
    std::vector<unsigned char> bytes = MixedBytes(3 * DigestingWriter::kMaxQueued + 12345, 4);
    for (size_t piece : {size_t(1000), size_t(65536), size_t(262144), bytes.size()}) {
        SCOPED_TRACE(piece);
        ASSERT_TRUE(Open());
        DigestingWriter writer;
        ASSERT_TRUE(writer.Start(m_file.Get()));
        ASSERT_TRUE(PutAll(writer, bytes, piece));
        ASSERT_TRUE(writer.Finish());
        EXPECT_EQ(DigestOf(writer), DigestTextOf(bytes.data(), bytes.size()));
        EXPECT_EQ(Written(), bytes);
    }
}

TEST_F(DigestingWriterTest, ARestartKeepsOnlyTheBytesAfterIt) {
    std::vector<unsigned char> first = MixedBytes(700000, 5);
    std::vector<unsigned char> second = MixedBytes(300000, 6);
    DigestingWriter writer;
    ASSERT_TRUE(writer.Start(m_file.Get()));
    ASSERT_TRUE(PutAll(writer, first, 65536));
    ASSERT_TRUE(writer.Restart());
    ASSERT_TRUE(PutAll(writer, second, 65536));
    ASSERT_TRUE(writer.Finish());
    EXPECT_EQ(DigestOf(writer), DigestTextOf(second.data(), second.size()));
    EXPECT_EQ(Written(), second);
}

TEST_F(DigestingWriterTest, AFailedWriteFailsTheRestAndLeavesNoDigest) {
    std::vector<unsigned char> bytes = MixedBytes(2 * DigestingWriter::kMaxQueued, 7);
    files::SetFaultPlan(files::FaultMode::Fail, 3); // the third write of the file calls
    DigestingWriter writer;
    ASSERT_TRUE(writer.Start(m_file.Get()));
    PutAll(writer, bytes, 65536); // refused once the failure is seen, or queued before it
    EXPECT_FALSE(writer.Finish());
    EXPECT_TRUE(files::FaultFired());
    EXPECT_EQ(DigestOf(writer), "(no digest)");
    EXPECT_FALSE(writer.Restart());
    EXPECT_FALSE(writer.Put(bytes.data(), 10));
    EXPECT_LT(Written().size(), bytes.size());
}

// Ended without a Finish (a transfer that stopped), it drops what waits and ends its thread.
TEST_F(DigestingWriterTest, EndedMidWayItStopsItsThread) {
    std::vector<unsigned char> bytes = MixedBytes(DigestingWriter::kMaxQueued, 8);
    {
        DigestingWriter writer;
        ASSERT_TRUE(writer.Start(m_file.Get()));
        ASSERT_TRUE(PutAll(writer, bytes, 65536));
    }
    EXPECT_LE(Written().size(), bytes.size());
}

} // namespace
