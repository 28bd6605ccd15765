/*
 * Tests owners that close, delete or restore what they hold when they go out of scope: handles, a
 * selected GDI object, registry keys, temporary files and folders. The UniqueHandle tests use
 * made-up int handles whose closer writes to a global list, so the order and number of closes can
 * be compared exactly. The later tests use real Windows objects and often look from outside, by
 * opening a file again or asking for its attributes. Inner braces set the owners' lifetime, and
 * checks after the closing brace see what the destructors did.
 */
#include "BoundedText.h"
#include "TemporaryFile.h"
#include "TestFiles.h"
#include "Win32Owners.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Handles are small numbers, 0 holds nothing; every close is recorded.
std::vector<int> g_closed;

// UniqueHandle takes from its traits the value that means nothing, the test for it and the way to
// close; here closing only notes the number.
struct CountedTraits {
    using Handle = int;
    static Handle Invalid() { return 0; }
    static bool IsValid(Handle handle) { return handle != 0; }
    static void Close(Handle handle) { g_closed.push_back(handle); }
};
using Counted = UniqueHandle<CountedTraits>;

class UniqueHandleTest : public ::testing::Test {
protected:
    // The list is global and outlives a test, so each test of this fixture starts with it empty.
    void SetUp() override { g_closed.clear(); }
};

TEST_F(UniqueHandleTest, ClosesWhatItHoldsOnceWhenItGoes) {
    {
        Counted held(7);
        EXPECT_TRUE(held.IsValid());
        EXPECT_EQ(held.Get(), 7);
        EXPECT_TRUE(g_closed.empty());
    }
    EXPECT_EQ(g_closed, std::vector<int>{7});
    { Counted none; }
    EXPECT_EQ(g_closed, std::vector<int>{7}); // an owner of nothing closes nothing
}

TEST_F(UniqueHandleTest, MovingHandsTheHandleOverWithoutClosingIt) {
    Counted first(3);
    Counted second(std::move(first));
    EXPECT_FALSE(first.IsValid());
    EXPECT_EQ(second.Get(), 3);
    Counted third(5);
    third = std::move(second); // 5 goes, 3 moves on
    EXPECT_EQ(g_closed, std::vector<int>{5});
    EXPECT_FALSE(second.IsValid());
    EXPECT_EQ(third.Get(), 3);
}

TEST_F(UniqueHandleTest, ReleaseResetCloseAndReceive) {
    Counted owner(1);
    // Release gives the handle away without closing it, so 1 never appears in the list.
    EXPECT_EQ(owner.Release(), 1);
    EXPECT_FALSE(owner.IsValid());
    // Reset closes what is held when it takes a new handle: nothing for 2, as the owner is empty,
    // then 2 when 4 comes.
    owner.Reset(2);
    owner.Reset(4);
    EXPECT_EQ(g_closed, std::vector<int>{2});
    *owner.Receive() = 6; // as a call that opens one stores it
    // Receive closed 4 before giving out the place for the new handle; otherwise storing 6 would
    // have lost it.
    EXPECT_EQ(g_closed, (std::vector<int>{2, 4}));
    owner.Close();
    owner.Close();
    EXPECT_EQ(g_closed, (std::vector<int>{2, 4, 6}));
}

// A closer with state of its own, as a device context's window or a library's handle need:
// every close is recorded with the tag of the owner's closer.
std::vector<std::pair<char, int>> g_tagged;

struct TaggedTraits {
    using Handle = int;
    char tag = '?';
    static Handle Invalid() { return 0; }
    static bool IsValid(Handle handle) { return handle != 0; }
    void Close(Handle handle) const { g_tagged.emplace_back(tag, handle); }
};
using Tagged = UniqueHandle<TaggedTraits>;

// The closer goes with the handle it closes: a handle is closed by the closer it was given with,
// wherever it was moved; Reset and Receive keep the owner's closer.
TEST(UniqueHandleWithState, AHandleIsClosedByTheCloserItCameWith) {
    // This test has no fixture to empty the list for it.
    g_tagged.clear();
    {
        Tagged a(1, TaggedTraits{'a'});
        Tagged b(2, TaggedTraits{'b'});
        a.Reset(3);
        Tagged c(std::move(b));
        a = std::move(c); // 3 goes through a's closer; a takes 2 and b's closer with it
        Tagged d(TaggedTraits{'d'});
        *d.Receive() = 4;
    }
    // Destruction runs backwards from d: it closes 4, c and b hold nothing after their moves, and
    // a closes 2 last with the closer that came from b.
    const std::vector<std::pair<char, int>> want = {{'a', 1}, {'a', 3}, {'d', 4}, {'b', 2}};
    EXPECT_EQ(g_tagged, want);
}

// An object selected for a scope is out of the device context again once the scope ends, so
// that its owner, made before, can delete it.
TEST(SelectedObject, PutsBackWhatItReplaced) {
    // dc is declared before bitmap, so the bitmap is deleted first; by then it must no longer be
    // selected, as a GDI object must not be deleted while a device context uses it.
    MemoryDC dc(CreateCompatibleDC(nullptr));
    ASSERT_TRUE(dc.IsValid());
    BitmapHandle bitmap(CreateCompatibleBitmap(dc.Get(), 4, 4));
    ASSERT_TRUE(bitmap.IsValid());
    const HGDIOBJ before = GetCurrentObject(dc.Get(), OBJ_BITMAP);
    ASSERT_NE(before, nullptr);
    {
        SelectedObject selected(dc.Get(), bitmap.Get());
        EXPECT_TRUE(selected.IsSelected());
        EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), bitmap.Get());
    }
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), before);
    EXPECT_FALSE(SelectedObject(nullptr, bitmap.Get()).IsSelected());
}

// A file that another open would have to share is free again once its owner has closed it.
TEST(FileHandle, TheFileIsFreeOnceTheOwnerGoes) {
    TestDir dir;
    const std::string path = dir / "held.bin";
    ASSERT_TRUE(WriteText(path, "x"));
    // Share mode 0 makes an open fail while another handle to the file is open, and makes others
    // fail while this one is. An open that succeeds is closed again as soon as its owner goes.
    auto openAlone = [&] {
        return FileHandle(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    };
    {
        FileHandle held = openAlone();
        ASSERT_TRUE(held.IsValid());
        EXPECT_FALSE(openAlone().IsValid());
        FileHandle moved(std::move(held));
        EXPECT_FALSE(openAlone().IsValid());
    }
    EXPECT_TRUE(openAlone().IsValid());
    // Windows calls report failure with either value, CreateFile with INVALID_HANDLE_VALUE and
    // many others with null, so this owner takes both as nothing.
    EXPECT_FALSE(FileHandle(INVALID_HANDLE_VALUE).IsValid());
    EXPECT_FALSE(FileHandle(nullptr).IsValid());
}

TEST(KernelHandles, NullAndThePseudoHandleHoldNothing) {
    EXPECT_FALSE(ProcessHandle().IsValid());
    EXPECT_EQ(ProcessHandle().Get(), nullptr);
    // GetCurrentProcess returns a pseudo handle, the constant -1, which equals
    // INVALID_HANDLE_VALUE and needs no closing.
    EXPECT_FALSE(ProcessHandle(GetCurrentProcess()).IsValid());
    EXPECT_FALSE(FindHandle().IsValid());
    EXPECT_EQ(FindHandle().Get(), INVALID_HANDLE_VALUE);
}

TEST(KernelHandles, AnEventOwnerClosesTheEvent) {
    HANDLE duplicate = nullptr;
    {
        EventHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
        ASSERT_TRUE(event.IsValid());
        // The duplicate is a second handle to the same event with its own lifetime; the event
        // exists until its last handle is closed.
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), event.Get(), GetCurrentProcess(),
                                    &duplicate, 0, FALSE, DUPLICATE_SAME_ACCESS));
    }
    EventHandle kept(duplicate);
    // The event outlives its first owner through the duplicate, and still answers.
    EXPECT_TRUE(SetEvent(kept.Get()));
    EXPECT_EQ(WaitForSingleObject(kept.Get(), 0), WAIT_OBJECT_0);
}

TEST(StartedProcess, TakesBothHandles) {
    HANDLE process = nullptr;
    HANDLE thread = nullptr;
    // The pseudo handles are made into real ones, since an owner would take the process's -1 for
    // no handle at all.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(),
                                &process, 0, FALSE, DUPLICATE_SAME_ACCESS));
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                                &thread, 0, FALSE, DUPLICATE_SAME_ACCESS));
    PROCESS_INFORMATION information = {};
    information.hProcess = process;
    information.hThread = thread;
    StartedProcess started(information);
    EXPECT_EQ(started.process.Get(), process);
    EXPECT_EQ(started.thread.Get(), thread);
    // The duplicate names this very process, which is still running.
    EXPECT_EQ(WaitForSingleObject(started.process.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

// A key of the test's own below HKEY_CURRENT_USER, deleted when the test ends.
class RegistryKeyTest : public ::testing::Test {
protected:
    static constexpr char kKey[] = "Software\\Trazzle owner tests";
    // Runs after the test's local keys are closed, and also when an ASSERT ended the test early.
    // RegDeleteKeyA removes the key with its values but fails if it has subkeys, so tests here
    // must add none.
    void TearDown() override { RegDeleteKeyA(HKEY_CURRENT_USER, kKey); }
};

TEST_F(RegistryKeyTest, OpenTellsTheRegistrysAnswer) {
    RegistryKey key;
    // status starts as the opposite of the expected answer, here and before the second Open, so a
    // status left unwritten would show.
    LONG status = ERROR_SUCCESS;
    EXPECT_FALSE(key.Open(HKEY_CURRENT_USER, kKey, KEY_READ, &status));
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(key.IsOpen());

    ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, kKey));
    EXPECT_TRUE(key.IsOpen());
    key.Close();
    EXPECT_FALSE(key.IsOpen());
    status = ERROR_FILE_NOT_FOUND;
    // Close ended only the handle; the key itself is still in the registry and can be opened.
    EXPECT_TRUE(key.Open(HKEY_CURRENT_USER, kKey, KEY_READ, &status));
    EXPECT_EQ(status, ERROR_SUCCESS);
    RegistryKey moved(std::move(key));
    EXPECT_FALSE(key.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
}

TEST_F(RegistryKeyTest, ValuesReadBackAndFailedReadsChangeNothing) {
    RegistryKey key;
    ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, kKey));
    ASSERT_TRUE(key.WriteText("Text", "C:\\Games"));
    ASSERT_TRUE(key.WriteNumber("Number", 42));

    char text[16] = "unchanged";
    EXPECT_TRUE(key.ReadText("Text", text, sizeof text));
    EXPECT_STREQ(text, "C:\\Games");
    CopyWhole(text, "unchanged");
    EXPECT_FALSE(key.ReadText("Text", text, 8)); // 8 characters and the terminator do not fit
    EXPECT_FALSE(key.ReadText("Number", text, sizeof text));
    EXPECT_FALSE(key.ReadText("Missing", text, sizeof text));
    EXPECT_STREQ(text, "unchanged");

    DWORD number = 7;
    EXPECT_TRUE(key.ReadNumber("Number", &number));
    EXPECT_EQ(number, 42u);
    // Back to 7, so that the two failed reads can be seen to leave it alone.
    number = 7;
    EXPECT_FALSE(key.ReadNumber("Text", &number));
    EXPECT_FALSE(key.ReadNumber("Missing", &number));
    EXPECT_EQ(number, 7u);
}

TEST(TemporaryFolder, EndsInABackslashOrIsEmptyWhenItDoesNotFit) {
    PrivateTemp temp;
    char folder[MAX_PATH];
    ASSERT_TRUE(GetTemporaryFolder(folder, sizeof folder));
    EXPECT_TRUE(EqualsNoCase(folder, (temp.Path() + "\\").c_str())) << folder;
    // Unlike a failed registry read, which leaves its buffer alone, this one empties it, so a
    // caller cannot go on with an old path.
    char small[4] = "abc";
    EXPECT_FALSE(GetTemporaryFolder(small, sizeof small));
    EXPECT_STREQ(small, "");
}

TEST(TemporaryFile, MadeInItsFolderAndDeletedWhenItGoes) {
    TestDir dir;
    std::string path;
    {
        TemporaryFile temp;
        EXPECT_FALSE(temp.IsHeld());
        EXPECT_STREQ(temp.Path(), "");
        ASSERT_TRUE(temp.Create(dir.Path().c_str(), "abc"));
        path = temp.Path();
        EXPECT_TRUE(FileExists(path));
        // The name is what follows the last backslash; only its prefix and its .tmp ending are
        // checked, the middle is left open.
        const std::string name = path.substr(path.rfind('\\') + 1);
        EXPECT_TRUE(EqualsNoCase(path.substr(0, path.rfind('\\')).c_str(), dir.Path().c_str()));
        EXPECT_TRUE(EqualsNoCaseN(name.c_str(), "abc", 3)) << name;
        EXPECT_TRUE(EqualsNoCase(name.c_str() + name.size() - 4, ".tmp")) << name;
        EXPECT_EQ(ReadBytes(path).size(), 0u);
    }
    EXPECT_FALSE(FileExists(path));
}

TEST(TemporaryFile, NothingHeldWhenNoNameCanBeHad) {
    TestDir dir;
    TemporaryFile temp;
    EXPECT_FALSE(temp.Create((dir / "missing").c_str(), "abc"));
    EXPECT_FALSE(temp.IsHeld());
    EXPECT_STREQ(temp.Path(), "");
}

TEST(TemporaryFile, InTheTemporaryFolder) {
    // Declared outside the inner block so that it can still list the folder after the file's owner
    // has gone.
    PrivateTemp temp;
    {
        TemporaryFile file;
        ASSERT_TRUE(file.CreateInTemporaryFolder("WI"));
        EXPECT_EQ(temp.Files().size(), 1u);
    }
    EXPECT_EQ(temp.Files(), std::vector<std::string>{});
}

TEST(TemporaryFile, MovedOrKeptFilesStay) {
    TestDir dir;
    const std::string target = dir / "target.bin";
    ASSERT_TRUE(WriteText(target, "old"));
    std::string kept;
    {
        TemporaryFile moved;
        ASSERT_TRUE(moved.Create(dir.Path().c_str(), "mov"));
        ASSERT_TRUE(WriteText(moved.Path(), "new"));
        const std::string from = moved.Path();
        EXPECT_TRUE(moved.MoveTo(target.c_str(), MOVEFILE_REPLACE_EXISTING));
        // After a move the owner holds nothing, so its destructor leaves target.bin alone.
        EXPECT_FALSE(moved.IsHeld());
        EXPECT_FALSE(FileExists(from));

        TemporaryFile left;
        ASSERT_TRUE(left.Create(dir.Path().c_str(), "kep"));
        kept = left.Path();
        left.Keep();
    }
    EXPECT_EQ(ReadBytes(target), (std::vector<unsigned char>{'n', 'e', 'w'}));
    EXPECT_TRUE(FileExists(kept));
}

TEST(TemporaryFile, AFailedMoveLeavesTheFileWithItsOwner) {
    TestDir dir;
    const std::string target = dir / "taken.bin";
    ASSERT_TRUE(WriteText(target, "taken"));
    std::string path;
    {
        TemporaryFile temp;
        ASSERT_TRUE(temp.Create(dir.Path().c_str(), "mov"));
        path = temp.Path();
        // Flags of 0 do not allow replacing, so the existing target makes the move fail.
        EXPECT_FALSE(temp.MoveTo(target.c_str(), 0));
        // Read at once, before another call can change it: a failed MoveTo leaves the reason in
        // GetLastError.
        const DWORD error = GetLastError();
        EXPECT_TRUE(error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) << error;
        EXPECT_STREQ(temp.Path(), path.c_str());
        EXPECT_TRUE(FileExists(path));
    }
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(ReadBytes(target).size(), 5u);
}

TEST(TemporaryFile, MovingTheOwnerHandsTheFileOver) {
    TestDir dir;
    TemporaryFile first;
    ASSERT_TRUE(first.Create(dir.Path().c_str(), "one"));
    const std::string path = first.Path();
    TemporaryFile second(std::move(first));
    EXPECT_FALSE(first.IsHeld());
    EXPECT_STREQ(second.Path(), path.c_str());

    TemporaryFile third;
    ASSERT_TRUE(third.Create(dir.Path().c_str(), "two"));
    const std::string replaced = third.Path();
    third = std::move(second);
    // Assignment deletes the file that third held before, as no owner would be left to do it.
    EXPECT_FALSE(FileExists(replaced));
    EXPECT_STREQ(third.Path(), path.c_str());
    EXPECT_TRUE(FileExists(path));
    third.Delete();
    EXPECT_FALSE(FileExists(path));
    EXPECT_FALSE(third.IsHeld());
}

} // namespace

namespace {

// Each folder is new: names that exist (a folder or a file) are passed over, never taken, and
// two owners in one folder get two folders. Everything in it goes with its owner.
TEST(TemporaryFolder, NewUniqueAndDeletedWithItsFiles) {
    TestDir dir;
    // TemporaryFolder is given its parent with the trailing backslash and returns its own path
    // with one, so a file name can be added directly; TemporaryFile above is given its folder
    // without.
    const std::string parent = dir.Path() + "\\";
    std::string first, second;
    {
        TemporaryFolder a, b;
        EXPECT_FALSE(a.IsHeld());
        ASSERT_TRUE(a.Create(parent.c_str(), "ozf"));
        ASSERT_TRUE(b.Create(parent.c_str(), "ozf"));
        first = a.Path();
        second = b.Path();
        EXPECT_NE(first, second);
        for (const std::string& path : {first, second}) {
            const std::string name = path.substr(parent.size());
            EXPECT_TRUE(EqualsNoCaseN(name.c_str(), "ozf", 3)) << name;
            // Prefix, eight characters, .tmp and the backslash: 3 + 8 + 4 + 1 = 16.
            EXPECT_EQ(name.size(), 3u + 8u + 4u + 1u) << name;
            EXPECT_TRUE(EqualsNoCase(name.c_str() + name.size() - 5, ".tmp\\")) << name;
            EXPECT_TRUE(EqualsNoCase(path.substr(0, parent.size()).c_str(), parent.c_str()));
        }
        ASSERT_TRUE(WriteText(first + "red.ozf", "archive"));
        ASSERT_TRUE(WriteText(first + "locked.txt", "read-only"));
        // Windows refuses to delete a read-only file, and a folder that still has a file in it
        // cannot be removed, so the owner has to clear the attribute first.
        ASSERT_TRUE(SetFileAttributesA((first + "locked.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    }
    EXPECT_EQ(GetFileAttributesA(first.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(second.c_str()), INVALID_FILE_ATTRIBUTES);

    // Every name a new owner could try first is taken: it goes on to one that is free, and the
    // folders and files that were there stay as they were.
    std::vector<std::string> taken;
    // Each round lets an owner choose a name, frees it and takes it again, as a folder for even i
    // and as a file for odd i, 20 of each.
    for (int i = 0; i < 40; ++i) {
        TemporaryFolder probe;
        ASSERT_TRUE(probe.Create(parent.c_str(), "ozf"));
        std::string name = std::string(probe.Path());
        name.pop_back();
        probe.Delete();
        taken.push_back(name);
        if (i % 2 == 0)
            ASSERT_TRUE(CreateDirectoryA(name.c_str(), nullptr));
        else
            ASSERT_TRUE(WriteText(name, "someone else's"));
    }
    TemporaryFolder after;
    ASSERT_TRUE(after.Create(parent.c_str(), "ozf"));
    // after.Path() ends in a backslash, so one is added to each name; without it the two could
    // never be equal and the check would pass whatever happened.
    for (const std::string& name : taken)
        EXPECT_FALSE(EqualsNoCase((name + "\\").c_str(), after.Path())) << name;
    after.Delete();
    EXPECT_FALSE(after.IsHeld());
    for (size_t i = 0; i < taken.size(); ++i) {
        DWORD attributes = GetFileAttributesA(taken[i].c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << taken[i];
        EXPECT_EQ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, i % 2 == 0) << taken[i];
    }
}

TEST(TemporaryFolder, NothingHeldWhenNoneCanBeMade) {
    TestDir dir;
    TemporaryFolder folder;
    EXPECT_FALSE(folder.Create((dir.Path() + "\\missing\\").c_str(), "ozf"));
    EXPECT_FALSE(folder.IsHeld());
    EXPECT_STREQ(folder.Path(), "");
    PrivateTemp temp;
    {
        TemporaryFolder inTemp;
        ASSERT_TRUE(inTemp.CreateInTemporaryFolder("ozf"));
        TemporaryFolder moved(std::move(inTemp));
        EXPECT_FALSE(inTemp.IsHeld());
        // One entry: the move handed the folder over and made no second one.
        EXPECT_EQ(temp.Entries().size(), 1u);
    }
    EXPECT_EQ(temp.Entries(), std::vector<std::string>{});
}

} // namespace
