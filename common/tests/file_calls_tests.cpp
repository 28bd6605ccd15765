// The whole-file helpers of the file seam against the real file system (under Wine): their
// limits, and that each call they make is one of the seam's, counted and failed by a fault plan
// like any other.
#include "FileCalls.h"
#include "TestFiles.h"
#include "Win32Owners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The sizes below are built from the chunk size, so the expected numbers of calls hold whatever
// its value: 2 * kChunk + 1 bytes always take three calls, two full ones and one for the last
// byte.
constexpr size_t kChunk = files::kChunkSize;

FileHandle OpenToRead(const std::string& path) {
    return FileHandle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The file is opened without sharing, so it cannot be read back until the handle is closed.
// CREATE_ALWAYS empties what an earlier round of a loop left there.
FileHandle OpenToWrite(const std::string& path) {
    return FileHandle(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Every test leaves the seam switched off, as it found it.
class FileCallsTest : public ::testing::Test {
protected:
    // The plan is shared by the whole process. TearDown also runs after a failed ASSERT, so a plan
    // left in force cannot make the next test fail.
    void TearDown() override { files::SetFaultPlan(files::FaultMode::None, 0); }
    TestDir m_dir;
};

// A refused file has 0 calls: its size is compared with the limit before anything is read.
struct ReadCase {
    const char* name;
    size_t size;
    size_t maxSize;
    bool read;
    unsigned long calls; // reads made
};

// The limit is the largest size taken; each chunk is one read.
const ReadCase kReadCases[] = {
    {"empty", 0, 10, true, 0},
    {"empty with no room", 0, 0, true, 0},
    {"exactly the limit", 2 * kChunk + 1, 2 * kChunk + 1, true, 3},
    {"below the limit", kChunk, 2 * kChunk, true, 1},
    {"one byte over the limit", 2 * kChunk + 2, 2 * kChunk + 1, false, 0},
    {"over no room", 1, 0, false, 0},
};

TEST_F(FileCallsTest, ReadWholeTakesFilesUpToTheLimitAndRefusesLargerOnesUnread) {
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir / "whole.bin";
        const std::vector<unsigned char> written = MixedBytes(c.size, 7);
        ASSERT_TRUE(WriteBytes(path, written));
        FileHandle file = OpenToRead(path);
        ASSERT_TRUE(file.IsValid());
        // The old contents show that ReadWhole replaces what the buffer holds; after a refusal it
        // has to be empty, not left as it was.
        std::vector<uint8_t> bytes = {1, 2, 3};
        // Setting a plan starts the count anew, so only the reads of the call below are in it.
        files::SetFaultPlan(files::FaultMode::Count, 0);
        const bool read = files::ReadWhole(file.Get(), c.maxSize, bytes);
        // The error code is fetched before any check runs, since the checks may make system calls
        // that overwrite it.
        const DWORD error = GetLastError();
        EXPECT_EQ(files::CallsCounted(), c.calls);
        EXPECT_EQ(read, c.read);
        if (c.read) {
            EXPECT_EQ(bytes, written);
        } else {
            EXPECT_TRUE(bytes.empty());
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
        }
    }
}

TEST_F(FileCallsTest, ReadWholeReadsFromTheStartWhereverTheFileStands) {
    const std::string path = m_dir / "text.txt";
    ASSERT_TRUE(WriteText(path, "the whole text"));
    FileHandle file = OpenToRead(path);
    ASSERT_TRUE(file.IsValid());
    std::string first;
    ASSERT_TRUE(files::ReadWhole(file.Get(), 64, first));
    std::string again = "kept?";
    // The first call left the file pointer at the end. Without going back to the start, this one
    // would read nothing and give an empty text.
    ASSERT_TRUE(files::ReadWhole(file.Get(), 64, again)); // the file stands at its end now
    EXPECT_EQ(first, "the whole text");
    EXPECT_EQ(again, first);
}

TEST_F(FileCallsTest, ReadWholeFailsAtEachOfItsReadsAndHoldsNothing) {
    const std::string path = m_dir / "whole.bin";
    ASSERT_TRUE(WriteBytes(path, MixedBytes(2 * kChunk + 1, 3)));
    // The file takes three reads, and each is made to fail in turn on a newly opened handle. The
    // limit of 3 * kChunk is above the file's size, so the size check cannot be what refuses it.
    for (unsigned long n = 1; n <= 3; ++n) {
        SCOPED_TRACE("read " + std::to_string(n));
        FileHandle file = OpenToRead(path);
        ASSERT_TRUE(file.IsValid());
        std::string bytes;
        files::SetFaultPlan(files::FaultMode::Fail, n);
        const bool read = files::ReadWhole(file.Get(), 3 * kChunk, bytes);
        const DWORD error = GetLastError();
        EXPECT_FALSE(read);
        // A planned failure sets this same code whichever kind of call it hits, so it is expected
        // for a read too; FiredKind tells which kind it was.
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_WRITE_FAULT));
        EXPECT_TRUE(files::FaultFired());
        EXPECT_EQ(files::FiredKind(), files::CallKind::Read);
        EXPECT_EQ(files::CallsCounted(), n) << "no read after the one that failed";
        EXPECT_TRUE(bytes.empty());
    }
}

TEST_F(FileCallsTest, ReadExactlyFailsWhenTheFileEndsFirst) {
    const std::string path = m_dir / "short.bin";
    ASSERT_TRUE(WriteBytes(path, MixedBytes(kChunk + 10, 5)));
    FileHandle file = OpenToRead(path);
    ASSERT_TRUE(file.IsValid());
    // The buffer asks for one byte more than the file has. A short read counts as a failure here,
    // with an error code of its own, because ReadFile itself reports success at the end of a file.
    std::vector<uint8_t> buffer(kChunk + 11);
    const bool read = files::ReadExactly(file.Get(), buffer.data(), buffer.size());
    const DWORD error = GetLastError();
    EXPECT_FALSE(read);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_HANDLE_EOF));
}

TEST_F(FileCallsTest, WriteWholeWritesEveryByteInChunks) {
    struct Case {
        size_t size;
        unsigned long calls;
    };
    // No bytes means no call at all, a full chunk is still one call, and one byte past two chunks
    // makes a third.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{kChunk, 1}, Case{2 * kChunk + 1, 3}}) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes");
        const std::string path = m_dir / "written.bin";
        const std::vector<unsigned char> bytes = MixedBytes(c.size, 11);
        {
            // The inner block closes the handle before ReadBytes opens the file, which the
            // handle's lack of sharing would otherwise prevent.
            FileHandle file = OpenToWrite(path);
            ASSERT_TRUE(file.IsValid());
            files::SetFaultPlan(files::FaultMode::Count, 0);
            EXPECT_TRUE(files::WriteWhole(file.Get(), bytes.data(), bytes.size()));
            EXPECT_EQ(files::CallsCounted(), c.calls);
            files::SetFaultPlan(files::FaultMode::None, 0);
        }
        EXPECT_EQ(ReadBytes(path), bytes);
    }
}

TEST_F(FileCallsTest, WriteWholeFailsAtEachOfItsWritesAndStopsThere) {
    const std::vector<unsigned char> bytes = MixedBytes(2 * kChunk + 1, 13);
    for (unsigned long n = 1; n <= 3; ++n) {
        SCOPED_TRACE("write " + std::to_string(n));
        const std::string path = m_dir / "written.bin";
        {
            FileHandle file = OpenToWrite(path);
            ASSERT_TRUE(file.IsValid());
            files::SetFaultPlan(files::FaultMode::Fail, n);
            EXPECT_FALSE(files::WriteWhole(file.Get(), bytes.data(), bytes.size()));
            EXPECT_EQ(files::FiredKind(), files::CallKind::Write);
            EXPECT_EQ(files::CallsCounted(), n);
            files::SetFaultPlan(files::FaultMode::None, 0);
        }
        // With n = 3 the first two writes went through, so two chunks are in the file; with n = 1
        // it is empty. WriteWhole does not take back what it wrote, so cleaning up is left to its
        // caller.
        EXPECT_EQ(ReadBytes(path).size(), (n - 1) * kChunk) << "the chunks before it are in";
    }
}

// The rest after a few bytes already read, copied to the end of what the target holds.
class CopyRestTest : public FileCallsTest {
protected:
    static constexpr size_t kSkipped = 5;
    void SetUp() override {
        // After the 5 skipped bytes, 2 * kChunk + 3 remain: two full chunks and a short one of 3
        // bytes.
        m_source = MixedBytes(2 * kChunk + kSkipped + 3, 17);
        ASSERT_TRUE(WriteBytes(m_dir / "source.bin", m_source));
    }
    // Copies with the plan given, at most limit bytes; the target's bytes go to target.
    files::CopyEnd Copy(uint64_t limit, files::FaultMode mode, unsigned long n, uint64_t* copied,
                        std::vector<unsigned char>* target, files::ChunkCopied seen = nullptr,
                        void* context = nullptr) {
        files::CopyEnd end = files::CopyEnd::Done;
        // The target is written afresh for each copy, so several copies in one test do not build
        // on each other.
        EXPECT_TRUE(WriteText(m_dir / "target.bin", "head"));
        {
            FileHandle from = OpenToRead(m_dir / "source.bin");
            // OPEN_EXISTING keeps the "head" already in the file. The pointer starts at 0, though,
            // and without the move to the end below the copy would write over it.
            FileHandle to(CreateFileA((m_dir / "target.bin").c_str(), GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            EXPECT_TRUE(from.IsValid() && to.IsValid());
            unsigned char skipped[kSkipped];
            DWORD got = 0;
            // This read goes straight to the system and comes before the plan is set, so it is not
            // counted. It leaves the source at byte 5, where CopyRest has to begin.
            EXPECT_TRUE(ReadFile(from.Get(), skipped, sizeof skipped, &got, nullptr));
            SetFilePointer(to.Get(), 0, nullptr, FILE_END);
            files::SetFaultPlan(mode, n);
            end = files::CopyRest(from.Get(), to.Get(), limit, copied, seen, context);
            // The count is saved before the plan is switched off, because setting a plan starts it
            // again.
            m_calls = files::CallsCounted();
            files::SetFaultPlan(files::FaultMode::None, 0);
        }
        *target = ReadBytes(m_dir / "target.bin");
        return end;
    }
    // "head" and the source's bytes after the skipped ones, count of them.
    std::vector<unsigned char> HeadAndRest(size_t count) const {
        // The count may be at most the source's size less the skipped bytes; a larger one would
        // run past the end of m_source.
        std::vector<unsigned char> want = {'h', 'e', 'a', 'd'};
        want.insert(want.end(), m_source.begin() + kSkipped,
                    m_source.begin() + kSkipped + count);
        return want;
    }

    std::vector<unsigned char> m_source;
    unsigned long m_calls = 0;
};

TEST_F(CopyRestTest, CopiesUpToTheEndOrTheLimit) {
    const size_t rest = m_source.size() - kSkipped;
    struct Case {
        const char* name;
        uint64_t limit;
        size_t copied;
        unsigned long calls; // a read and a write a chunk, and the read that finds the end
    };
    // The rest is three chunks, so three reads and three writes, and a seventh call that finds the
    // end. When the limit falls exactly on the end, the copy knows it is done and saves that last
    // read. A limit of kChunk + 1 takes two reads and two writes.
    const Case cases[] = {
        {"to the end", files::kToTheEnd, rest, 7},
        {"a limit past the end", rest + 1, rest, 7},
        {"a limit at the end", rest, rest, 6},
        {"a limit inside a chunk", kChunk + 1, kChunk + 1, 4},
        {"no bytes", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting at 99 shows that the count is set even when no byte is copied.
        uint64_t copied = 99;
        std::vector<unsigned char> target;
        EXPECT_EQ(Copy(c.limit, files::FaultMode::Count, 0, &copied, &target),
                  files::CopyEnd::Done);
        EXPECT_EQ(copied, c.copied);
        EXPECT_EQ(m_calls, c.calls);
        EXPECT_EQ(target, HeadAndRest(c.copied));
    }
}

TEST_F(CopyRestTest, AFailedCallEndsTheCopyAndSaysWhichSide) {
    // Read, write, read, write, read, write, and the read that finds the end.
    for (unsigned long n = 1; n <= 7; ++n) {
        SCOPED_TRACE("call " + std::to_string(n));
        uint64_t copied = 0;
        std::vector<unsigned char> target;
        // The calls alternate and begin with a read, so the odd ones are reads and the even ones
        // writes.
        const bool aRead = n % 2 == 1;
        EXPECT_EQ(Copy(files::kToTheEnd, files::FaultMode::Fail, n, &copied, &target),
                  aRead ? files::CopyEnd::ReadFailed : files::CopyEnd::WriteFailed);
        EXPECT_EQ(m_calls, n);
        // The chunks written before the failure; the third is the last 3 bytes.
        const size_t before = std::min<size_t>((n - 1) / 2 * kChunk, m_source.size() - kSkipped);
        // Only chunks that were written count: at n = 2 the first chunk was read but not written,
        // so the count is 0. At n = 5 it is two chunks. At n = 7 the division gives three, which
        // the minimum cuts to the 2 * kChunk + 3 bytes there are.
        EXPECT_EQ(copied, before);
        EXPECT_EQ(target, HeadAndRest(before));
    }
}

TEST_F(CopyRestTest, EachChunkIsToldAndCanStopTheCopy) {
    struct Seen {
        std::vector<unsigned char> bytes;
        int chunksAllowed;
    };
    // The lambda captures nothing, so it can be passed as a plain function pointer, and its state
    // comes in through context. It returns false on the last chunk allowed: starting from 2, the
    // first call leaves 1 and goes on, the second leaves 0 and stops the copy.
    auto tell = [](void* context, const void* bytes, DWORD size) {
        Seen& seen = *static_cast<Seen*>(context);
        const unsigned char* p = static_cast<const unsigned char*>(bytes);
        seen.bytes.insert(seen.bytes.end(), p, p + size);
        return --seen.chunksAllowed > 0;
    };
    // 100 is far more than the three chunks, so this copy is never stopped.
    Seen all{{}, 100};
    uint64_t copied = 0;
    std::vector<unsigned char> target;
    EXPECT_EQ(Copy(files::kToTheEnd, files::FaultMode::None, 0, &copied, &target, tell, &all),
              files::CopyEnd::Done);
    EXPECT_EQ(all.bytes, std::vector<unsigned char>(m_source.begin() + kSkipped, m_source.end()));

    Seen two{{}, 2};
    EXPECT_EQ(Copy(files::kToTheEnd, files::FaultMode::None, 0, &copied, &target, tell, &two),
              files::CopyEnd::Stopped);
    // The chunk on which the callback says stop is already in the target and in the count; only
    // the last 3 bytes are left out.
    EXPECT_EQ(copied, 2 * kChunk);
    EXPECT_EQ(target, HeadAndRest(2 * kChunk)) << "stopped after the chunk it was told of";
}

} // namespace
