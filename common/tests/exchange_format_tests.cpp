// The exchange's files and names without a file system: entry headers, account files, the
// names that may reach the exchange folder.
#include "ExchangeFormat.h"
#include "NameCharacters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace exchange;

// One table drives both the name check and the building of the entry's file name, so the two
// cannot come to disagree about a name without a failure here.
TEST(ExchangeNames, ArchiveNamesAreCheckedLikeMemberNames) {
    struct Case {
        std::string name;
        bool valid;
    };
    // The literal with \xf8 is split in two because a hex escape takes in every hex digit after
    // it, and the d would become part of the number. The two long names stand on either side of
    // the limit: kMaxExchangeNameLength characters are taken, one more is not. Device names are
    // refused in either case and with an extension too, since Windows can still take them for the
    // device.
    const Case cases[] = {
        {"red.ozf", true},
        {"Red Tarvek v2.ozf", true},
        {"r\xf8" "d.ozf", true},
        {std::string(kMaxExchangeNameLength, 'a'), true},
        {std::string(kMaxExchangeNameLength + 1, 'a'), false},
        {"", false},
        {"..", false},
        {".", false},
        {"..\\red.ozf", false},
        {"../red.ozf", false},
        {"skins\\red.ozf", false},
        {"C:red.ozf", false},
        {"C:\\red.ozf", false},
        {"\\\\server\\share\\red.ozf", false},
        {"CON", false},
        {"nul.ozf", false},
        {"COM1.ozf", false},
        {"lpt9", false},
        {"COM\xB9.ozf", false},
        {"lpt\xB3", false},
        {"CONIN$", false},
        {"conout$.ozf", false},
        {"CLOCK$.ozf", false},
        {"red.ozf.", false},
        {"red.ozf ", false},
        {"red?.ozf", false},
        {"red*.ozf", false},
        {"red<>.ozf", false},
        {"red|.ozf", false},
        {"red\".ozf", false},
        {"red\t.ozf", false},
        {"red\x7f.ozf", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidExchangeName(c.name.c_str()), c.valid);
        // A refused name yields an empty file name, so a caller that skips the check still gets no
        // name to open.
        EXPECT_EQ(EntryFileName(c.name.c_str()).empty(), !c.valid);
    }
    EXPECT_FALSE(IsValidExchangeName(nullptr));
    // The file name is put in lower case, so "Red.OZF" and "red.ozf" lead to the same entry.
    EXPECT_EQ(EntryFileName("Red.OZF"), "red.ozf.entry");
}

// Names that would pass for others or hide what they are: refused with the first such character.
TEST(ExchangeNames, CharactersThatImitateOrHideAreRefusedByTheirCodePoint) {
    struct Case {
        std::string name;
        const char* refusal; // empty when the name's characters are taken
    };
    // The names are UTF-8. The bytes E2 80 8B, for instance, carry the bits 2, 00 and 0B, which
    // join to U+200B. Some literals are split after an escape because the next letter, such as the
    // f of "fzo", is a hex digit and would be read as part of the escape. The refusal is compared
    // word for word, so a change to the message's wording has to be made here too.
    const Case cases[] = {
        {"red.ozf", ""},
        {"\xc3\xa9t\xc3\xa9.ozf", ""},                // été, composed
        {"e\xcc\x81te\xcc\x81.ozf", ""},              // été, decomposed: the key's business
        {"\xef\xbc\xb3kin.ozf", ""},                   // fullwidth S
        {"\xe6\x97\xa5\xe6\x9c\xac.ozf", ""},         // CJK
        {"\xee\x80\x80\xf4\x8f\xbf\xbd.ozf", ""},      // private use U+E000, U+10FFFD
        {"Skin\xe2\x80\x8b.ozf",
         "The name holds U+200B, a character that is not shown: choose another name."},
        {"Skin\xc2\xad.ozf",
         "The name holds U+00AD, a character that is not shown: choose another name."},
        {"a\xf3\xa0\x80\x81.ozf",
         "The name holds U+E0001, a character that is not shown: choose another name."},
        {"\xe2\x80\xae" "fzo.exe.ozf", "The name holds U+202E, a character that changes the "
                                    "direction of the text: choose another name."},
        {"a\xd8\x9c.ozf", "The name holds U+061C, a character that changes the direction of "
                          "the text: choose another name."},
        {"a\xe2\x81\xa6" "b.ozf", "The name holds U+2066, a character that changes the "
                               "direction of the text: choose another name."},
        {"a\tb.ozf", "The name holds U+0009, a control character: choose another name."},
        {"a\x7f.ozf", "The name holds U+007F, a control character: choose another name."},
        {"a\xc2\x85.ozf", "The name holds U+0085, a control character: choose another name."},
        {"a\xcd\xb8.ozf", "The name holds U+0378, a code point that is not yet a character: "
                          "choose another name."},
        {"a\xef\xbf\xbf.ozf", "The name holds U+FFFF, a code point that is not yet a "
                              "character: choose another name."},
        {"a\xf4\x8f\xbf\xbf.ozf", "The name holds U+10FFFF, a code point that is not yet a "
                                   "character: choose another name."},
        // The first of two is named; bytes that are not UTF-8 are left to the name rules.
        {"\xe2\x80\x8b\xe2\x80\xae.ozf",
         "The name holds U+200B, a character that is not shown: choose another name."},
        {"a\xff\xe2\x80\x8b.ozf", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NameCharacterRefusal(c.name), c.refusal);
    }
    // The classes are defined for every number given: 0 is a control character, and 0x110000, one
    // past the last Unicode code point, counts as unassigned instead of falling outside the table.
    EXPECT_EQ(ClassOfCodePoint(0), NameCharacterClass::Control);
    EXPECT_EQ(ClassOfCodePoint('A'), NameCharacterClass::Allowed);
    EXPECT_EQ(ClassOfCodePoint(0x10FFFF), NameCharacterClass::Unassigned);
    EXPECT_EQ(ClassOfCodePoint(0x110000), NameCharacterClass::Unassigned);
}

TEST(ExchangeNames, AccountNames) {
    struct Case {
        std::string name;
        bool valid;
    };
    // Account names follow a narrower rule than archive names. They begin with a letter or digit,
    // hold no two spaces in a row, end in neither a space nor a dot, and are ASCII only: "t\xe4m"
    // is refused, while an archive name with the byte F8 is taken. The equals sign and line breaks
    // have to stay out because the name is stored as a "name=" line of the account file.
    const Case cases[] = {
        {"Tamsin", true},
        {"t", true},
        {"Tam Sin_2-b.c", true},
        {"9lives", true},
        {std::string(kMaxAccountNameLength, 'a'), true},
        {std::string(kMaxAccountNameLength + 1, 'a'), false},
        {"", false},
        {" Tamsin", false},
        {"Tamsin ", false},
        {"Tam  Sin", false},
        {"Tamsin.", false},
        {".hidden", false},
        {"_under", false},
        {"name=x", false},
        {"a\\b", false},
        {"a/b", false},
        {"a:b", false},
        {"a\r\nb", false},
        {"t\xe4m", false},
        {"CON", false},
        {"aux.x", false},
        {"COM3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidAccountName(c.name.c_str()), c.valid);
        // As with entries, an empty file name and a refused account name go together.
        EXPECT_EQ(AccountFileName(c.name.c_str()).empty(), !c.valid);
    }
    EXPECT_FALSE(IsValidAccountName(nullptr));
    // Lower case makes "TamSin" and "tamsin" one account on disk; the spelling the user chose is
    // kept inside the file.
    EXPECT_EQ(AccountFileName("TamSin"), "tamsin.account");
}

TEST(ExchangeNames, ArchiveNameOfPath) {
    EXPECT_EQ(ArchiveNameOfPath("C:\\Temp\\red.ozf"), "red.ozf");
    EXPECT_EQ(ArchiveNameOfPath("C:/Temp/red.ozf"), "red.ozf");
    EXPECT_EQ(ArchiveNameOfPath("red.ozf"), "red.ozf");
    // A path that ends in a separator has no last part. The result is empty, which
    // IsValidExchangeName refuses, so such a path cannot pass as an archive.
    EXPECT_EQ(ArchiveNameOfPath("C:\\Temp\\"), "");
    EXPECT_EQ(ArchiveNameOfPath(nullptr), "");
}

// A header that encodes without error. The tests below each spoil one thing in a copy of it, so a
// refusal can be put down to that one change.
EntryHeader SampleHeader() {
    EntryHeader header;
    header.owner = "Tamsin";
    header.name = "Red.ozf";
    header.archiveSize = 1234;
    header.archiveCrc = 0xCAFEF00D;
    // The sizes given to Set count the terminator: "Tam" is 3 + 1 = 4 bytes and "Gorvath_skinfile"
    // 16 + 1 = 17.
    header.record.Set("AUTHNAME", "Tam", 4);
    header.record.Set("FileDataType", "Gorvath_skinfile", 17);
    return header;
}

TEST(EntryHeaders, RoundTrip) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeEntryHeader(SampleHeader(), bytes));
    ASSERT_GE(bytes.size(), kEntryFixedSize);
    EXPECT_EQ(std::memcmp(bytes.data(), "OXF1", 4), 0);
    // The length stored at the front covers the whole header, so a reader that holds only the
    // first bytes can learn how many to fetch before it parses.
    EXPECT_EQ(EntryHeaderDeclaredLength(bytes.data()), bytes.size());
    EntryHeader back;
    ASSERT_TRUE(ParseEntryHeader(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.owner, "Tamsin");
    EXPECT_EQ(back.name, "Red.ozf");
    EXPECT_EQ(back.archiveSize, 1234u);
    EXPECT_EQ(back.archiveCrc, 0xCAFEF00Du);
    ASSERT_EQ(back.record.Count(), 2u);
    // The key was set as "AUTHNAME" and is found as "authname": record keys are looked up without
    // regard to case.
    EXPECT_STREQ(back.record.Find("authname")->Text(), "Tam");
    EXPECT_STREQ(back.record.Find("FileDataType")->Text(), "Gorvath_skinfile");
}

TEST(EntryHeaders, RefusesWhatItCannotStoreSafely) {
    std::vector<uint8_t> bytes;
    EntryHeader withOrig = SampleHeader();
    // The record may not bring its own "ORIG" key; the owner travels in the header's own field.
    // The refusal holds for any case of the key.
    withOrig.record.Set("ORIG", "Mallory", 8);
    EntryHeader badOwner = SampleHeader();
    badOwner.owner = "..\\x";
    EntryHeader badName = SampleHeader();
    badName.name = "..\\red.ozf";
    // Each of the three headers has a single fault, so each rule has to refuse on its own. A
    // refusal leaves no partly built bytes behind for a caller to write out.
    for (const EntryHeader* h : {&withOrig, &badOwner, &badName}) {
        EXPECT_FALSE(EncodeEntryHeader(*h, bytes));
        EXPECT_TRUE(bytes.empty());
    }
}

TEST(EntryHeaders, EveryCutOrDamagedHeaderIsRefused) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeEntryHeader(SampleHeader(), bytes));
    EntryHeader out;
    // The same object goes through all the refused parses below and is looked at once at the end,
    // so a parse that filled in the owner before failing would be caught.
    out.owner = "unchanged";
    // Each length short of the full one is tried, from no bytes at all to one byte missing.
    for (size_t size = 0; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(ParseEntryHeader(bytes.data(), size, out));
    }
    // Each byte changed in turn: what still parses has names the exchange accepts and no
    // "Orig" of its own; the magic and every length are checked.
    for (size_t i = 0; i < bytes.size(); ++i) {
        SCOPED_TRACE(i);
        // The three masks change the lowest bit, a mix of bits and the highest bit. Not every
        // change must be refused: an R in the archive's name turned by 0x01 into an S still gives
        // a valid name. What has to hold is that no damage gets an unacceptable name or an owner
        // key past the parser.
        for (uint8_t flip : {0x01, 0x5A, 0x80}) {
            std::vector<uint8_t> damaged = bytes;
            damaged[i] ^= flip;
            EntryHeader h;
            if (ParseEntryHeader(damaged.data(), damaged.size(), h)) {
                EXPECT_TRUE(IsValidAccountName(h.owner.c_str())) << h.owner;
                EXPECT_TRUE(IsValidExchangeName(h.name.c_str())) << h.name;
                EXPECT_EQ(h.record.Find(kOrigKey), nullptr);
            }
        }
    }
    // These offsets are fixed by the layout of the header, so a change of layout has to be
    // followed here. Unlike the loop above, this one demands a refusal for each of them.
    for (size_t i : {0u, 3u, 4u, 16u, 17u}) { // magic, header length, owner length
        SCOPED_TRACE(i);
        std::vector<uint8_t> damaged = bytes;
        damaged[i] ^= 0x01;
        EXPECT_FALSE(ParseEntryHeader(damaged.data(), damaged.size(), out));
    }
    EXPECT_EQ(out.owner, "unchanged");
    std::vector<uint8_t> longer = bytes;
    // A byte too many is refused as well: the size passed in has to equal the declared length, not
    // just reach it.
    longer.push_back(0);
    EXPECT_FALSE(ParseEntryHeader(longer.data(), longer.size(), out));
    // Eight bytes, the magic and the length, are enough for this call. A length far beyond what a
    // header may have gives 0, so that a caller never allocates or reads by it.
    uint8_t hugeLength[8] = {'O', 'X', 'F', '1', 0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_EQ(EntryHeaderDeclaredLength(hugeLength), 0u);
}

TEST(EntryHeaders, StoredKeysLeaveOutTheLibrarysOwn) {
    // The keys are written in mixed cases on purpose: "orig" and "filestatus" have to be dropped
    // just as their usual spellings are. Only AUTHNAME is the caller's to store.
    MetaDataRecord caller;
    caller.Set("AUTHNAME", "Tam", 4);
    caller.Set("orig", "Mallory", 8);
    caller.Set("FILENAME", "x.ozf", 6);
    caller.Set("FileSize", "1", 2);
    // A hidden file's status comes back with the record that replaces it: never stored.
    caller.Set("filestatus", "hidden", 7);
    caller.Set("FileStatusReason", "Stolen.", 8);
    // Nor are the service's catalogue keys of a looked-up record that replaces the file.
    for (const char* key : {"FileThumbnail", "FileDownloads", "filerating", "FileRatings",
                            "FileCreated", "FILEUPDATED", "VersionUploader", "FilePreview"})
        caller.Set(key, "1", 2);
    MetaDataRecord stored;
    // Leaving keys out is not a failure: the call returns true and the copy simply lacks them.
    ASSERT_TRUE(CopyStoredKeys(caller, stored));
    ASSERT_EQ(stored.Count(), 1u);
    EXPECT_EQ(stored.Entry(0).key, "AUTHNAME");
}

// The salt begins 00, 11, 22 and the hash FF, FE, FD, so swapped or shifted bytes would show. The
// malformed-file cases search for "salt=00" and so depend on the first salt byte being 0. The
// number of iterations is left at the record's default.
AccountRecord SampleAccount() {
    AccountRecord account;
    account.name = "Tam Sin";
    for (size_t i = 0; i < kAccountSaltSize; ++i)
        account.salt[i] = static_cast<uint8_t>(i * 17);
    for (size_t i = 0; i < kAccountHashSize; ++i)
        account.hash[i] = static_cast<uint8_t>(255 - i);
    return account;
}

TEST(AccountFiles, RoundTrip) {
    std::string text = FormatAccountFile(SampleAccount());
    ASSERT_FALSE(text.empty());
    // The first line is 17 characters and its line break two, hence 19. It carries the version,
    // and the parser refuses another one.
    EXPECT_EQ(text.substr(0, 19), "Trazzle account 1\r\n");
    EXPECT_NE(text.find("name=Tam Sin\r\n"), std::string::npos);
    EXPECT_NE(text.find("iterations=600000\r\n"), std::string::npos);
    AccountRecord back;
    ASSERT_TRUE(ParseAccountFile(text.data(), text.size(), back));
    EXPECT_EQ(back.name, "Tam Sin");
    EXPECT_EQ(back.iterations, kAccountIterations);
    EXPECT_EQ(std::memcmp(back.salt, SampleAccount().salt, kAccountSaltSize), 0);
    EXPECT_EQ(std::memcmp(back.hash, SampleAccount().hash, kAccountHashSize), 0);
}

TEST(AccountFiles, MalformedFilesAreRefused) {
    const std::string good = FormatAccountFile(SampleAccount());
    // The text to replace has to occur in the good file. If the format changes and it does not,
    // find returns npos and replace throws, so the case cannot pass by testing an unchanged file.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The parser takes one exact spelling only. A cut last byte, a line too many, a leading zero,
    // an odd or surplus hex digit and a bare \n are all refused. The iterations are bounded on
    // both sides: 999 is too few, and 99999999 is too many, which also keeps a damaged file from
    // making a sign-in run for ages.
    const std::string cases[] = {
        "",
        good.substr(0, good.size() - 1),
        good + "extra=1\r\n",
        replaced("Trazzle account 1", "Trazzle account 2"),
        replaced("name=Tam Sin", "name=..\\x"),
        replaced("name=Tam Sin", "name="),
        replaced("iterations=600000", "iterations=999"),
        replaced("iterations=600000", "iterations=99999999"),
        replaced("iterations=600000", "iterations=0600000"),
        replaced("iterations=600000", "iterations=60x000"),
        replaced("salt=00", "salt=0"),
        replaced("salt=00", "salt=0G"),
        replaced("salt=00", "salt=00AA"),
        replaced("\r\nhash=", "\nhash="),
        std::string("Trazzle account 1\r\nname=T\0x\r\n", 28),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        AccountRecord out;
        // A refused file must leave the caller's record as it was, so nothing half read can be
        // used for a sign-in.
        out.name = "unchanged";
        EXPECT_FALSE(ParseAccountFile(text.data(), text.size(), out));
        EXPECT_EQ(out.name, "unchanged");
    }
    AccountRecord badName = SampleAccount();
    // Written as it stands, this name would end its line and add a "hash=" line of its own. The
    // writer checks the name and returns an empty text instead.
    badName.name = "a\r\nhash=00";
    EXPECT_EQ(FormatAccountFile(badName), "");
}

// An account of fewer rounds is read, to be upgraded at its next sign-in, but never written.
TEST(AccountFiles, FewerRoundsAreReadForTheUpgradeOnly) {
    const std::string good = FormatAccountFile(SampleAccount());
    // The rows stand at the edges: 1000 is the fewest rounds read, since 999 is refused above, and
    // 599999 and 600000 lie on either side of the number that new accounts get.
    const struct {
        const char* iterations;
        bool read;
        bool upgrade;
    } cases[] = {
        {"iterations=1000", true, true},
        {"iterations=100000", true, true},
        {"iterations=599999", true, true},
        {"iterations=600000", true, false},
        {"iterations=10000000", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iterations);
        std::string text = good;
        // 17 is the length of "iterations=600000", 11 characters for the key with its sign and 6
        // for the number.
        text.replace(text.find("iterations=600000"), 17, c.iterations);
        AccountRecord out;
        ASSERT_EQ(ParseAccountFile(text.data(), text.size(), out), c.read);
        EXPECT_EQ(NeedsUpgrade(out), c.upgrade);
        // The writer returns nothing for just those records that need the upgrade. Code that saves
        // such an account has to derive a new hash with the full number of rounds first.
        EXPECT_EQ(FormatAccountFile(out).empty(), c.upgrade);
    }
}

TEST(AccountFiles, ConstantTimeComparison) {
    // b differs from a in the last byte and c in the first, so a comparison that skips either end
    // would fail. With a length of 3 the last byte is out of range, and a equals b.
    const uint8_t a[4] = {1, 2, 3, 4};
    const uint8_t b[4] = {1, 2, 3, 5};
    const uint8_t c[4] = {0, 2, 3, 4};
    EXPECT_TRUE(EqualInConstantTime(a, a, 4));
    EXPECT_FALSE(EqualInConstantTime(a, b, 4));
    EXPECT_FALSE(EqualInConstantTime(a, c, 4));
    EXPECT_TRUE(EqualInConstantTime(a, b, 3));
}

} // namespace
