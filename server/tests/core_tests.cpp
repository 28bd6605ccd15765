// The pure parts of the exchange: names, the route table, list queries and cursors, records and
// their JSON, ranges, client addresses, log lines, settings and the upload check.
#include "Archives.h"
#include "Config.h"
#include "HostileNames.h"
#include "Http.h"
#include "Imitations.h"
#include "ListQuery.h"
#include "NameKeys.h"
#include "Names.h"
#include "OzfBytes.h"
#include "Records.h"
#include "Routes.h"
#include "Encodings.h"
#include "UploadCheck.h"

#include <gtest/gtest.h>
#include <sodium.h>

using namespace exchange;
using exchange_test::ArchiveOf;
using exchange_test::GzipOf;

namespace {

// Runs once before the first test. sodium_init gives 0 on success, 1 when the library is already
// set up and -1 on failure, so anything from 0 up is good. A failed ASSERT here keeps gtest from
// running the tests against a library that never started.
class Environment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_GE(sodium_init(), 0); }
};
// The registration happens while statics are initialised, before RUN_ALL_TESTS can look for
// environments. gtest takes ownership of the object, so nothing here may delete it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

} // namespace

// The length limit counts bytes, with the extension included: 124 + 4 = 128 is taken and 125 + 4 =
// 129 is not. The name with a NUL is built with its length, 7, because a plain literal would end
// at the NUL and test only "a".
TEST(Names, ExchangeFileNames) {
    struct Case {
        std::string name;
        bool valid;
    } cases[] = {
        {"red.ozf", true},
        {"Red Skin.OZF", true},
        {"na\xc3\xafve.ozf", true},             // UTF-8
        {std::string(124, 'a') + ".ozf", true}, // 128 bytes
        {std::string(125, 'a') + ".ozf", false},
        {"red.zip", false},
        {"red.ozf.", false},
        {"red.ozf ", false},
        {".ozf", true},
        {"a<b.ozf", false},
        {"a>b.ozf", false},
        {"a\"b.ozf", false},
        {"a|b.ozf", false},
        {"a?b.ozf", false},
        {"a*b.ozf", false},
        {"a\tb.ozf", false},
        {std::string("a\0b.ozf", 7), false},
        {"na\xefve.ozf", false}, // not UTF-8
        {"con.ozf", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsExchangeFileName(c.name), c.valid);
    }
    for (const char* hostile : kHostileNames) {
        SCOPED_TRACE(hostile);
        // Blanks and dots at the front are skipped to find the first other character. For ".." the
        // name is "...ozf", 6 long, and that character is the o at 3 = 6 - 3, so the name counts
        // as ordinary and the check is passed over. For "con" it is at 0, and 0 != 4, so the name
        // must be refused.
        std::string name = std::string(hostile) + ".ozf";
        // A part of dots and blanks is hostile only alone: with ".ozf" it is an ordinary name.
        if (name.find_first_not_of(". ") != name.size() - 3) {
            EXPECT_FALSE(IsExchangeFileName(name));
        }
        // With a backslash in front, no exception is needed: the separator alone rules the name
        // out, even where the hostile part is only dots and blanks.
        EXPECT_FALSE(IsExchangeFileName(std::string("x\\") + hostile + ".ozf"));
    }
}

// The names that pass for another: each shares the key of the name it imitates, and those that
// hide a character are refused outright, with the character.
TEST(Names, ImitationsShareTheKeyOfTheirOriginalOrAreRefused) {
    for (const exchange_test::Imitation& c : exchange_test::kImitations) {
        SCOPED_TRACE(c.what);
        const std::string original = std::string(c.original) + ".ozf";
        const std::string imitation = std::string(c.imitation) + ".ozf";
        // An empty refusal means that no character was objected to, so an imitation without an
        // expected refusal must give exactly "".
        EXPECT_EQ(NameCharacterRefusal(imitation), c.refusal != nullptr ? c.refusal : "");
        // A refused imitation gets no key comparison, since its refusal already keeps it from
        // passing for the original.
        if (c.refusal == nullptr) {
            EXPECT_EQ(NameKey(imitation), NameKey(original));
            // Without this check two names that both failed to give a key would compare equal as
            // "" and pass the line above.
            EXPECT_FALSE(NameKey(imitation).empty());
        }
    }
    // Names that only look alike to a careless eye stay two names: ASCII keeps its own
    // characters, and an accent is a difference.
    const std::pair<std::string, std::string> distinct[] = {
        {"skin1.ozf", "skinl.ozf"},
        {"rn.ozf", "m.ozf"},
        {"\xc3\xa9t\xc3\xa9.ozf", "ete.ozf"},
        {"0.ozf", "O.ozf"},
    };
    // These guard against a key that folds too much. Were "rn" and "m" given one key, two honest
    // files could no longer be told apart by it.
    for (const auto& [a, b] : distinct) {
        SCOPED_TRACE(a + " " + b);
        EXPECT_NE(NameKey(a), NameKey(b));
    }
    // The empty key is the answer for an empty name and for bytes that are not UTF-8, so a caller
    // must not take two empty keys for a match.
    EXPECT_EQ(NameKey(""), "");
    EXPECT_EQ(NameKey("na\xefve.ozf"), ""); // not UTF-8
}

// The table the Windows programs refuse characters by is ICU's data, code point by code point.
// When this fails, ICU brought a new Unicode version: make the table again with
// server/tools/name-character-table (its first line says how).
TEST(Names, CharacterTableIsIcusForEveryCodePoint) {
    // Checked apart from the loop, so that a change of Unicode version shows even when no class
    // differs.
    EXPECT_EQ(NameCharacterUnicodeVersion(), IcuUnicodeVersion());
    size_t differing = 0;
    // The bound is inclusive, as U+10FFFF is the last code point. The surrogates are walked too,
    // so both sides must agree on them as well.
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // The && evaluates the increment only for a code point that differs, so the count covers
        // every difference while only the first ten are printed. Swapping the two conditions would
        // count matching code points too.
        if (ClassOfCodePoint(cp) != IcuClassOfCodePoint(cp) && ++differing <= 10)
            ADD_FAILURE() << "U+" << std::hex << cp << ": the table says "
                          << static_cast<int>(ClassOfCodePoint(cp)) << ", ICU "
                          << static_cast<int>(IcuClassOfCodePoint(cp));
    }
    EXPECT_EQ(differing, 0u);
}

// The rules for account names, passwords and digests, each tried near its edge where it has one:
// 33 characters is too long for an account, 7 is too short for a password and 63 hex digits is too
// short for a digest.
TEST(Names, AccountsPasswordsAndDigests) {
    EXPECT_TRUE(IsExchangeAccountName("alice"));
    EXPECT_TRUE(IsExchangeAccountName("Bob Smith-2"));
    EXPECT_FALSE(IsExchangeAccountName("bob  smith"));
    EXPECT_FALSE(IsExchangeAccountName(" bob"));
    EXPECT_FALSE(IsExchangeAccountName(std::string(33, 'a')));
    EXPECT_FALSE(IsExchangeAccountName("nul"));
    EXPECT_FALSE(IsExchangeAccountName(std::string("a\0b", 3)));
    // Only ASCII letters are folded: the two bytes of the capital A with diaeresis come back
    // unchanged.
    EXPECT_EQ(FoldName("MiXeD \xc3\x84.OZF"), "mixed \xc3\x84.ozf");

    EXPECT_TRUE(IsAcceptablePassword("12345678"));
    EXPECT_FALSE(IsAcceptablePassword("1234567"));
    // Eight characters of two bytes each. Together with the next check this shows that the minimum
    // counts characters: 16 bytes pass here as 8 characters, while 8 bytes fail there as 4.
    EXPECT_TRUE(
        IsAcceptablePassword("\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4"));
    EXPECT_FALSE(IsAcceptablePassword("\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4")); // 8 bytes, 4 characters
    EXPECT_FALSE(IsAcceptablePassword(std::string(1025, 'a')));

    // A new account's password, for the account "Carol": refused with the reason, or taken.
    const struct {
        std::string password;
        const char* reason; // a word of the refusal's text, null when taken
    } passwords[] = {
        {"1234567", "at least 8"},
        {"        ", "blanks"},
        {" \t      ", "blanks"},
        {"password", "common"},
        {"PassWord", "common"},
        {"iloveyou", "common"},
        {"qwertyuiop", "common"},
        {"carolcarol", nullptr},
        {"Carol", "at least 8"},
        {"a carol's own words", nullptr},
        {"   x    ", nullptr},
        {"password!", nullptr},
    };
    // The table also fixes which reason is reported. "Carol" equals the account name, yet the
    // answer is about its length. Eight blanks are long enough and fail for being blank, while a
    // single x among seven blanks is enough to be taken. Containing the name, as "carolcarol"
    // does, is no ground for refusal.
    for (const auto& p : passwords) {
        SCOPED_TRACE(p.password);
        std::optional<std::string> refusal = PasswordRefusal(p.password, "Carol");
        if (p.reason == nullptr)
            EXPECT_FALSE(refusal) << *refusal;
        else
            EXPECT_NE(refusal.value_or("").find(p.reason), std::string::npos) << *refusal;
    }
    const struct {
        std::string name;
        std::string password;
    } sameAsName[] = {{"Carol Smith", "carol smith"}, {"Bob.2024", "BOB.2024"}, {"longname", "longname"}};
    // Each password has at least 8 characters, so the length rule cannot answer first. "BOB.2024"
    // against "Bob.2024" shows that the comparison ignores ASCII case. value_or turns a missing
    // refusal into "", in which "name" is not found, so the check fails.
    for (const auto& s : sameAsName)
        EXPECT_NE(PasswordRefusal(s.password, s.name).value_or("").find("name"), std::string::npos)
            << s.password;

    // ParseDigest gives back the bare hex without its prefix. Capital digits are refused, which
    // leaves a digest one spelling and lets it be compared as text.
    std::string hex(64, 'a');
    EXPECT_EQ(ParseDigest("sha256:" + hex), hex);
    EXPECT_FALSE(ParseDigest("sha256:" + std::string(64, 'A')));
    EXPECT_FALSE(ParseDigest("sha256:" + std::string(63, 'a')));
    EXPECT_FALSE(ParseDigest("md5:" + hex));
}

// A table of its own: literal and captured segments, the first entry of a path and method
// answering, the Allow header of every method the path takes, and each body's rule.
TEST(Routes, TableMatchesPathsMethodsCapturesAndBodies) {
    using K = BodyKind;
    using L = BodyLimit;
    // Entries are tried in order, which matters for /c/d. A POST takes entry 4, whose capture also
    // fits "d", while a DELETE passes over entry 4 for its method and reaches entry 5. The limits
    // 100, 200 and 300 differ so that the cases can tell which one applied; an entry that names no
    // body rule gets text and 100.
    RouteTable table({{"/a", Method::Post},
                      {"/a/{name}", Method::Get},
                      {"/a/{name}", Method::Put, K::Text, L::Put},
                      {"/a/{name}/b", Method::Get},
                      {"/c/{digest}", Method::Post, K::File, L::Archive},
                      {"/c/d", Method::Delete}},
                     BodyLimits{100, 200, 300});
    constexpr auto Found = RouteMatch::Found, Wrong = RouteMatch::WrongMethod,
                   None = RouteMatch::NotFound;
    struct Case {
        Method method;
        const char* target;
        RouteMatch::Kind kind;
        size_t index; // when Found
        const char* allowed;
        const char* name;
        const char* query;
        BodyKind body;
        uint64_t limit;
    } cases[] = {
        {Method::Post, "/a", Found, 0, "POST", "", "", K::Text, 100},
        {Method::Get, "/a?x=1", Wrong, 0, "POST", "", "x=1", K::Text, 100},
        {Method::Get, "/a/Red%20Skin", Found, 1, "GET, PUT", "Red Skin", "", K::Text, 100},
        {Method::Put, "/a/x?y=%41", Found, 2, "GET, PUT", "x", "y=%41", K::Text, 200},
        {Method::Delete, "/a/x", Wrong, 0, "GET, PUT", "x", "", K::Text, 100},
        {Method::Other, "/a/x", Wrong, 0, "GET, PUT", "x", "", K::Text, 100},
        {Method::Get, "/a/a%2Fb/b", Found, 3, "GET", "a/b", "", K::Text, 100},
        {Method::Post, "/c/%41", Found, 4, "POST", "%41", "", K::File, 300},
        {Method::Post, "/c/d", Found, 4, "POST, DELETE", "d", "", K::File, 300},
        {Method::Delete, "/c/d", Found, 5, "POST, DELETE", "", "", K::Text, 100},
        {Method::Post, "/a/", None, 0, "", "", "", K::Text, 100},
        {Method::Get, "/a/x/", None, 0, "", "", "", K::Text, 100},
        {Method::Get, "/a//b", None, 0, "", "", "", K::Text, 100},
        {Method::Get, "/a/x/c?q", None, 0, "", "", "", K::Text, 100},
        {Method::Post, "/%61", None, 0, "", "", "", K::Text, 100},
        {Method::Post, "a", None, 0, "", "", "", K::Text, 100},
        {Method::Post, "", None, 0, "", "", "", K::Text, 100},
        {Method::Get, "*", None, 0, "", "", "", K::Text, 100},
    };
    // The path is split before it is decoded, so the %2F in "/a/a%2Fb/b" stays inside one segment
    // and the name becomes "a/b". Literal segments are compared as sent, so "/%61" is not "/a".
    // The digest capture is passed on undecoded, as "%41" shows. An empty segment fits no capture.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        RouteMatch m = table.Match(c.method, c.target);
        EXPECT_EQ(m.kind, c.kind);
        // An index has a meaning only for a found route; the other cases hold 0 merely to fill the
        // field.
        if (c.kind == Found) {
            EXPECT_EQ(m.index, c.index);
        }
        // The methods are gathered from all entries that fit the path, in table order, even when
        // one was found. That is why POST on /c/d gives "POST, DELETE" from entries 4 and 5.
        EXPECT_EQ(m.allowed, c.allowed);
        EXPECT_EQ(m.name, c.name);
        // The flag is true as well when the path captured no name, so false means exactly one
        // thing: an escape that could not be decoded.
        EXPECT_TRUE(m.nameDecoded);
        EXPECT_EQ(m.query, c.query);
        // Body must answer for a match that found nothing too, and then falls back to text with
        // the limit of 100.
        EXPECT_EQ(table.Body(m).kind, c.body);
        EXPECT_EQ(table.Body(m).limit, c.limit);
    }
    // A broken escape does not make the route unknown: the match is Found with an empty name. A
    // caller has to look at nameDecoded before it uses the name, or it would act on "".
    RouteMatch malformed = table.Match(Method::Get, "/a/x%zz");
    EXPECT_EQ(malformed.kind, Found);
    EXPECT_FALSE(malformed.nameDecoded);
    EXPECT_EQ(malformed.name, "");
}

TEST(Routes, ListQueries) {
    std::string error;
    // Values are form-decoded, so the plus becomes a blank and %21 an exclamation mark. 200 is the
    // highest limit taken, as 201 is among the refused ones below.
    auto q = ParseListQuery("kind=Gorvath_skinfile&q=red+car%21&limit=200", error);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->kind, "Gorvath_skinfile");
    EXPECT_EQ(q->text, "red car!");
    EXPECT_EQ(q->limit, 200u);
    EXPECT_FALSE(q->after);
    // An empty query is valid and asks for everything with the default limit.
    q = ParseListQuery("", error);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->limit, kDefaultListLimit);
    // A number followed by other text is refused as a whole rather than read as 5. "%ff" decodes
    // well but leaves a byte that is not UTF-8. An empty cursor is an error and does not mean the
    // first page.
    for (const char* bad : {"limit=0", "limit=201", "limit=x", "limit=5x", "q=%zz",
                            "after=not*a*cursor", "q=%ff", "after="}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseListQuery(bad, error));
        EXPECT_FALSE(error.empty());
    }
    std::string cursor = EncodeCursor("red skin.ozf");
    q = ParseListQuery("after=" + cursor, error);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->after, "red skin.ozf");
    // The cursor must fit into a query as it stands. A plus, for one, would come back from the
    // decoding as a blank and spoil it.
    EXPECT_EQ(cursor.find_first_of("+/=%&"), std::string::npos);
}

TEST(Routes, LoggedPathsKeepNoQueryValues) {
    EXPECT_EQ(LoggablePath("/v1/files?kind=secret&q=hidden&limit=5"), "/v1/files?kind&q&limit");
    EXPECT_EQ(LoggablePath("/v1/files/a.ozf"), "/v1/files/a.ozf");
    // 1.25 has an exact binary form and lies halfway between 1.2 and 1.3, so with one decimal it
    // goes to the even digit, 1.2.
    std::string line = LogLine("GET", "/v1/files?q=pass%20word", 200, 24, 1.25, "alice");
    EXPECT_EQ(line, "GET /v1/files?q 200 24 1.2ms alice");
    // Each control byte becomes one question mark, so a path cannot start a new line or send an
    // escape sequence to a terminal. An empty account is written as a dash, which keeps the number
    // of columns constant.
    EXPECT_EQ(LogLine("GET", "/a\x01\x1b", 404, 0, 0, ""), "GET /a?? 404 0 0.0ms -");
    // C1 controls and bidirectional marks (here U+0085 and U+202E) are written as their bytes.
    EXPECT_EQ(LogLine("GET", "/v1/files/\xc2\x85\xe2\x80\xae" "fzo.exe.ozf?q=\xe2\x80\xae", 404, 0,
                      0, "b\xe2\x80\xaeob"),
              "GET /v1/files/%C2%85%E2%80%AEfzo.exe.ozf?q 404 0 0.0ms b%E2%80%AEob");
}

TEST(Text, Encodings) {
    const uint8_t bytes[] = {0, 1, 2, 250, 255};
    std::string b64 = Base64Encode(bytes, sizeof bytes);
    // Five bytes fill one group of three and leave two over, hence eight characters with a single
    // padding sign at the end.
    EXPECT_EQ(b64, "AAEC+v8=");
    auto back = Base64Decode(b64);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, std::vector<uint8_t>(bytes, bytes + sizeof bytes));
    // Decoding is strict: missing padding, a blank inside and padding before the end are each
    // refused instead of being skipped over.
    EXPECT_FALSE(Base64Decode("AAEC+v8"));
    EXPECT_FALSE(Base64Decode("AAEC v8="));
    EXPECT_FALSE(Base64Decode("AA=C"));
    // 0x80 is the euro sign in this code page and 0xE9 the e with acute. 0x81 is not assigned
    // there and becomes U+FFFD, so the result is valid UTF-8 all the same.
    EXPECT_EQ(Cp1252ToUtf8("\x80 caf\xe9 \x81"), "\xe2\x82\xac caf\xc3\xa9 \xef\xbf\xbd");
}

TEST(Records, TextValuesAsUtf8) {
    struct Case {
        std::string value;
        std::string text;
    } cases[] = {
        {std::string("Red\0", 4), "Red"},
        {"Red", "Red"},
        {std::string("caf\xc3\xa9\0", 6), "caf\xc3\xa9"},
        {std::string("caf\xe9\0", 5), "caf\xc3\xa9"},
        {std::string("a\0b", 3), "a"},
        {"", ""},
    };
    // The text ends at the first NUL, or at the end of the value when there is none. Valid UTF-8
    // is kept and other bytes are read as code page 1252: C3 A9 stays as it is, while a lone E9 is
    // not UTF-8 and becomes C3 A9. Both spellings therefore give the same text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(
            RecordTextToUtf8(reinterpret_cast<const uint8_t*>(c.value.data()), c.value.size()),
            c.text);
    }
}

TEST(Records, StampSetsOrigAndFileNameWhateverWasSent) {
    // The sent record claims another sender under a key in capitals, so the test also shows that
    // the stamp finds the key whatever its case.
    std::vector<uint8_t> raw = exchange_test::RawRecord({{"FileDataType", "Gorvath_skinfile"},
                                                         {"ORIG", "mallory"},
                                                         {"AuthorName", "Ann\xe9"},
                                                         {"Description", "A red car"}});
    auto stamped = StampRecord(raw, "alice", "Red.ozf");
    ASSERT_TRUE(stamped);
    MetaDataRecord record;
    ASSERT_TRUE(ParseRawMetaData(stamped->data(), stamped->size(), record));
    // Four fields were sent; ORIG is replaced and FileName is added, which makes 5. A stamp that
    // left the sent ORIG beside its own would give 6.
    EXPECT_EQ(record.Count(), 5u);
    EXPECT_STREQ(record.Find("Orig")->Text(), "alice");
    // The stored value counts its closing NUL: 5 letters and 1.
    EXPECT_EQ(record.Find("Orig")->Size(), 6u);
    EXPECT_STREQ(record.Find("FileName")->Text(), "Red.ozf");
    RecordFields fields = ReadRecordFields(record);
    EXPECT_EQ(fields.kind, "Gorvath_skinfile");
    EXPECT_EQ(fields.author, "Ann\xc3\xa9");
    EXPECT_EQ(fields.description, "A red car");

    // A record as the wizard writes it shows the wizard's keys.
    RecordFields wizard = ReadRecordFields(exchange_test::RawRecord(
        {{"FileDataType", "Gorvath_facefile"}, {"AUTHNAME", "Bo"}, {"OBJDESC", "A face"}}));
    EXPECT_EQ(wizard.author, "Bo");
    EXPECT_EQ(wizard.description, "A face");

    // The raw form has to end exactly where the bytes end. One byte too many, one too few and no
    // bytes at all are refused, so a stamped record carries nothing that was not parsed.
    std::vector<uint8_t> longer = raw;
    longer.push_back(0);
    EXPECT_FALSE(StampRecord(longer, "alice", "Red.ozf")); // bytes after the raw form
    std::vector<uint8_t> cut(raw.begin(), raw.end() - 1);
    EXPECT_FALSE(StampRecord(cut, "alice", "Red.ozf"));
    EXPECT_FALSE(StampRecord({}, "alice", "Red.ozf"));
}

TEST(Records, EtagsAndJson) {
    EXPECT_EQ(QuotedEtag("abc"), "\"abc\"");
    EXPECT_EQ(UnquoteEtag("\"abc\""), "abc");
    // A bare value without quotes is accepted, with the blanks around it dropped. A list or a weak
    // tag is refused, as neither names one exact version.
    EXPECT_EQ(UnquoteEtag(" abc "), "abc");
    EXPECT_FALSE(UnquoteEtag("\"a\", \"b\""));
    EXPECT_FALSE(UnquoteEtag("W/\"a\""));
    EXPECT_FALSE(UnquoteEtag(""));
    FileSummary file;
    file.name = "a.ozf";
    file.digestHex = std::string(64, 'b');
    file.size = 10;
    nlohmann::json object = FileObject(file);
    EXPECT_EQ(object["digest"], "sha256:" + std::string(64, 'b'));
    // The exact count makes a field that is added to or dropped from the JSON show up here.
    // Missing values stay in the object as null rather than being left out.
    EXPECT_EQ(object.size(), 16u);
    EXPECT_TRUE(object["preview"].is_null());
    EXPECT_TRUE(object["thumbnail"].is_null());
    // With no ratings there is no average to divide out, so the rating is null while the count is
    // a plain 0.
    EXPECT_TRUE(object["rating"].is_null());
    EXPECT_EQ(object["ratings"], 0);
    file.previewHex = std::string(64, 'c');
    file.ratingSum = 9;
    file.ratings = 2;
    object = FileObject(file);
    EXPECT_EQ(object["preview"], "/v1/pictures/sha256:" + std::string(64, 'c'));
    // The average is the sum over the count, 9 / 2 = 4.5, without integer rounding.
    EXPECT_EQ(object["rating"], 4.5);
    // By default the JSON library throws when it writes a string that is not valid UTF-8. The bad
    // byte is replaced by U+FFFD, so a message that quotes hostile input still gives a body.
    EXPECT_EQ(ErrorBody("bad \xff byte"), "{\"error\":\"bad \xef\xbf\xbd byte\"}");
}

TEST(Http, Ranges) {
    struct Case {
        const char* header;
        ByteRange::Kind kind;
        uint64_t first, length;
    } cases[] = {
        {"", ByteRange::Whole, 0, 100},
        {"bytes=0-9", ByteRange::Part, 0, 10},
        {"bytes=90-", ByteRange::Part, 90, 10},
        {"bytes=90-1000", ByteRange::Part, 90, 10},
        {"bytes=-30", ByteRange::Part, 70, 30},
        {"bytes=-300", ByteRange::Part, 0, 100},
        {"bytes=100-", ByteRange::Unsatisfiable, 0, 0},
        {"bytes=-0", ByteRange::Unsatisfiable, 0, 0},
        {"bytes=5-2", ByteRange::Whole, 0, 100},
        {"bytes=0-1,5-6", ByteRange::Whole, 0, 100},
        {"items=0-1", ByteRange::Whole, 0, 100},
        {"bytes=x-", ByteRange::Whole, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // The content is 100 bytes long, with offsets 0 to 99. A last byte past the end is cut:
        // 90-1000 gives 100 - 90 = 10 bytes. "-30" means the final 30, from 70 on. A start of 100
        // lies past the end and cannot be satisfied, whereas a header that is malformed, reversed,
        // in another unit or a list is ignored and the whole is sent.
        ByteRange r = ParseRange(c.header, 100);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.first, c.first);
        EXPECT_EQ(r.length, c.length);
    }
}

TEST(Http, ClientAddressBelievesOnlyTrustedProxies) {
    std::vector<std::string> trusted = {"127.0.0.1"};
    // The last address in the header is the one that counts, as the trusted peer added it. Those
    // before it came with the request and could say anything.
    EXPECT_EQ(ClientAddress("127.0.0.1", "198.51.100.1, 198.51.100.2", trusted), "198.51.100.2");
    EXPECT_EQ(ClientAddress("127.0.0.1", "", trusted), "127.0.0.1");
    // A peer outside the list is itself the client, whatever header it sends. An empty list, as
    // below, trusts nobody.
    EXPECT_EQ(ClientAddress("127.0.0.2", "198.51.100.1", trusted), "127.0.0.2");
    EXPECT_EQ(ClientAddress("127.0.0.1", "198.51.100.1", {}), "127.0.0.1");
    // Addresses are compared and counted as addresses, not as the texts that spell them.
    struct Case {
        std::string peer, forwarded, client, key;
    };
    const Case cases[] = {
        {"::ffff:127.0.0.1", "198.51.100.7", "198.51.100.7", "198.51.100.7"},
        {"127.0.0.1", "not an address", "127.0.0.1", "127.0.0.1"},
        {"127.0.0.1", "198.51.100.1, 2001:DB8:0:0:1::5", "2001:db8::1:0:0:5", "2001:db8::/64"},
        {"127.0.0.1", "[2001:db8:aa:bb:cc::1]", "2001:db8:aa:bb:cc::1", "2001:db8:aa:bb::/64"},
        {"127.0.0.1", "::ffff:203.0.113.9", "203.0.113.9", "203.0.113.9"},
        {"::ffff:203.0.113.9", "198.51.100.1", "203.0.113.9", "203.0.113.9"},
        {"2001:db8:1:2:3:4:5:6", "", "2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peer + " / " + c.forwarded);
        EXPECT_EQ(ClientAddress(c.peer, c.forwarded, trusted), c.client);
        EXPECT_EQ(LimiterKey(ClientAddress(c.peer, c.forwarded, trusted)), c.key);
    }
    // For IPv6 the key is the first 64 bits, as one client usually holds a whole /64 and could
    // change addresses within it to escape a limit. These two share 2001:db8:1:2; the next two
    // differ in the fourth group.
    EXPECT_EQ(LimiterKey("2001:db8:1:2:ffff::1"), LimiterKey("2001:db8:1:2::9"));
    EXPECT_NE(LimiterKey("2001:db8:1:2::1"), LimiterKey("2001:db8:1:3::1"));
    EXPECT_EQ(BearerToken("Bearer abc"), "abc");
    EXPECT_FALSE(BearerToken("Basic abc"));
    EXPECT_FALSE(BearerToken("Bearer "));
}

namespace {

// An environment of the given variables, as ParseConfig asks it.
std::function<const char*(const char*)> EnvironmentOf(const std::map<std::string, std::string>& env) {
    // The map is captured by reference, so it has to outlive the function, and later changes to it
    // are seen by the next ParseConfig. The tests rely on this when they add or erase a variable.
    // An unset variable gives null, as with getenv.
    return [&env](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    };
}

} // namespace

TEST(Config, DefaultsEnvironmentAndOptions) {
    std::map<std::string, std::string> env = {{"TRAZZLE_DATABASE_URL", "dbname=x"},
                                              {"TRAZZLE_LISTEN", "0.0.0.0:9000"},
                                              {"TRAZZLE_QUOTA", "2G"}};
    auto getenv = EnvironmentOf(env);
    // Options win over the environment: the listen address comes from here and not from
    // TRAZZLE_LISTEN, while the quota, not given here, keeps its variable. Both ways of passing a
    // value, as the next argument and after an equals sign, are used on purpose.
    ConfigResult r = ParseConfig(
        {"--listen", "[::1]:0", "--max-archive-size=1M", "--trusted-proxy", "127.0.0.1, ::1"},
        getenv);
    ASSERT_TRUE(r.config) << r.error;
    EXPECT_EQ(r.config->databaseUrl, "dbname=x");
    // The brackets only part the IPv6 address from its port and are not kept. Port 0 is valid.
    EXPECT_EQ(r.config->listenHost, "::1");
    EXPECT_EQ(r.config->listenPort, 0);
    EXPECT_EQ(r.config->quotaBytes, 2ull << 30);
    EXPECT_EQ(r.config->maxArchiveBytes, 1ull << 20);
    EXPECT_EQ(r.config->trustedProxies, (std::vector<std::string>{"127.0.0.1", "::1"}));
    EXPECT_EQ(r.config->maxPutBytes, 6ull << 20);
    EXPECT_EQ(r.config->maxDecodedRatio, 200u);
    // 0 stands for an option that was not given. Given as a value it is refused, as the list of
    // bad options below shows.
    EXPECT_EQ(r.config->checkThreads, 0u);
    ConfigResult checks =
        ParseConfig({"--max-decoded-ratio", "50", "--check-threads=3"}, getenv);
    ASSERT_TRUE(checks.config) << checks.error;
    EXPECT_EQ(checks.config->maxDecodedRatio, 50u);
    EXPECT_EQ(checks.config->checkThreads, 3u);
    EXPECT_TRUE(ParseConfig({"--help"}, getenv).help);
    // The first element spells out its type because the loop's list type is deduced from it; the
    // others can then be bare braces.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--listen", "nowhere"},
                                         {"--workers", "0"},
                                         {"--quota", "1T"},
                                         {"--bogus"},
                                         {"--workers"},
                                         {"--max-archive-size", "5G"},
                                         {"--max-decoded-ratio", "0"},
                                         {"--max-decoded-ratio", "1000001"},
                                         {"--check-threads", "0"}}) {
        SCOPED_TRACE(bad[0]);
        ConfigResult refused = ParseConfig(bad, getenv);
        EXPECT_FALSE(refused.config);
        EXPECT_FALSE(refused.error.empty());
    }
    // getenv reads the same map, so the next call no longer finds the URL. Without one from either
    // source there is no configuration.
    env.erase("TRAZZLE_DATABASE_URL");
    EXPECT_FALSE(ParseConfig({}, getenv).config);
    for (const char* flag :
         {"--database-url", "--listen", "--blob-dir", "--workers", "--hash-limit",
          "--check-threads", "--max-decoded-ratio", "--max-archive-size", "--quota", "--trusted-proxy", "--read-timeout", "--idle-timeout"})
        EXPECT_NE(ConfigHelp().find(flag), std::string::npos) << flag;
}

TEST(Config, TheObjectStoreAndTheReplica) {
    std::map<std::string, std::string> env = {{"TRAZZLE_DATABASE_URL", "dbname=x"},
                                              {"AWS_ACCESS_KEY_ID", "from-aws"},
                                              {"AWS_SECRET_ACCESS_KEY", "secret-aws"}};
    auto getenv = EnvironmentOf(env);
    ConfigResult folder = ParseConfig({}, getenv);
    ASSERT_TRUE(folder.config) << folder.error;
    EXPECT_EQ(folder.config->blobStore, "");
    EXPECT_FALSE(folder.config->redirectDownloads);
    EXPECT_EQ(folder.config->presignSeconds, 300u);
    EXPECT_EQ(folder.config->replicaUrl, "");

    // Only one of the two keys is given under the program's own name, to show that each is looked
    // up by itself: the access key becomes "ours" and the secret still comes from the AWS_
    // variable.
    env["TRAZZLE_S3_ACCESS_KEY"] = "ours"; // over the AWS_ variable
    ConfigResult s3 = ParseConfig({"--blob-store", "s3://blobs-1/a", "--s3-endpoint",
                                   "http://127.0.0.1:7480", "--s3-path-style", "yes",
                                   "--blob-downloads=redirect", "--presign-seconds", "60",
                                   "--replica-url", "host=replica dbname=x"},
                                  getenv);
    ASSERT_TRUE(s3.config) << s3.error;
    EXPECT_EQ(s3.config->blobStore, "s3://blobs-1/a");
    EXPECT_EQ(s3.config->s3Endpoint, "http://127.0.0.1:7480");
    EXPECT_EQ(s3.config->s3Region, "us-east-1");
    EXPECT_EQ(s3.config->s3AccessKey, "ours");
    EXPECT_EQ(s3.config->s3SecretKey, "secret-aws");
    EXPECT_TRUE(s3.config->s3PathStyle);
    EXPECT_TRUE(s3.config->redirectDownloads);
    EXPECT_EQ(s3.config->presignSeconds, 60u);
    EXPECT_EQ(s3.config->replicaUrl, "host=replica dbname=x");

    struct Refused {
        std::vector<std::string> args;
        const char* says;
    } refused[] = {
        {{"--blob-store", "s3://blobs-1"}, "needs its endpoint"},
        {{"--blob-store", "s3://B"}, "no bucket name"},
        {{"--blob-store", "/srv/blobs"}, "s3://bucket/prefix"},
        {{"--s3-endpoint", "store:80"}, "http://host[:port]"},
        {{"--s3-path-style", "true"}, "yes or no"},
        {{"--blob-downloads", "cdn"}, "redirect or stream"},
        {{"--presign-seconds", "604801"}, "positive number"},
    };
    // The error must hold a phrase that belongs to the expected cause, as a refusal for some other
    // reason would otherwise pass. 604801 is one second more than seven days.
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.args[0] + " " + r.args[1]);
        ConfigResult result = ParseConfig(r.args, getenv);
        EXPECT_FALSE(result.config);
        EXPECT_NE(result.error.find(r.says), std::string::npos) << result.error;
    }
    // The access key stays set, so half a pair is already refused. The endpoint is given here
    // because its absence has an error of its own.
    env.erase("AWS_SECRET_ACCESS_KEY");
    ConfigResult keyless =
        ParseConfig({"--blob-store", "s3://blobs-1", "--s3-endpoint", "http://h:1"}, getenv);
    EXPECT_NE(keyless.error.find("needs its keys"), std::string::npos) << keyless.error;
}

TEST(UploadCheck, GoodArchive) {
    auto good = ArchiveOf({{"skin.bmp", "pixels"}, {"sub\\readme.txt", "words"}});
    UploadVerdict v = CheckUploadedArchive(good.data(), good.size());
    EXPECT_TRUE(v.good) << v.reason;
}

TEST(UploadCheck, RefusesWhatIsNotAWholeValidArchive) {
    // "pixels" is 6 bytes long, and that is the decoded size the members and trailers below must
    // state. Each built archive departs from a valid one in one respect. The corrupt one swaps
    // four bytes at offset 12, behind the ten fixed bytes of a gzip header, and keeps the length,
    // so only the decoding can notice.
    std::string gz = GzipOf("pixels");
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"no members", OzfBytes().Header().Trailer(0, 0).Bytes()},
        {"no header", OzfBytes().Member("a.txt", gz, 6).Trailer(1, 6).Bytes()},
        {"wrong size", OzfBytes().Header().Member("a.txt", gz, 7).Trailer(1, 7).Bytes()},
        {"corrupt gzip", OzfBytes()
                             .Header()
                             .Member("a.txt", gz.substr(0, 12) + "xxxx" + gz.substr(16), 6)
                             .Trailer(1, 6)
                             .Bytes()},
        {"bytes after gzip",
         OzfBytes().Header().Member("a.txt", gz + "junk", 6).Trailer(1, 6).Bytes()},
        {"refused character", ArchiveOf({{"a?.txt", "x"}})},
        {"control character", ArchiveOf({{"a\x01.txt", "x"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UploadVerdict v = CheckUploadedArchive(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(v.good);
        EXPECT_FALSE(v.reason.empty());
    }
    // The hostile member comes second, so the check cannot stop at the first good one. No name is
    // excepted here, unlike in the test of exchange names, since no extension is added to it.
    for (const char* hostile : kHostileNames) {
        SCOPED_TRACE(hostile);
        auto bytes = ArchiveOf({{"good.txt", "g"}, {hostile, "evil"}});
        EXPECT_FALSE(CheckUploadedArchive(bytes.data(), bytes.size()).good);
    }
    // Every cut of a good archive is refused.
    auto good = ArchiveOf({{"skin.bmp", "pixels"}, {"readme.txt", "words"}});
    // The cuts run from no bytes at all to all but the last one, so an upload that broke off at
    // any point cannot pass for a whole archive.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(CheckUploadedArchive(good.data(), n).good) << "cut at " << n;
}

// Names Windows would change when it makes the file are refused, naming the member and why.
TEST(UploadCheck, MemberNamesWindowsWouldChangeAreRefused) {
    const struct {
        const char* member;
        const char* reason; // the end of the refusal, null when the archive is taken
    } cases[] = {
        {"a.", "has a part ending in a dot or a blank, which Windows drops from names."},
        {"x.txt ", "has a part ending in a dot or a blank, which Windows drops from names."},
        {"sub.\\a.txt", "has a part ending in a dot or a blank, which Windows drops from names."},
        {"sub /a.txt", "has a part ending in a dot or a blank, which Windows drops from names."},
        {"a?.txt", "holds a character that Windows refuses in file names."},
        {"a.b.txt", nullptr},
        {".hidden", nullptr},
        {"sub\\a b.txt", nullptr},
    };
    // The rule applies to each part of a path, with either slash as the separator: "sub." and "sub
    // " are refused as folders. A dot at the start or in the middle is fine, and so is a blank in
    // the middle.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        auto bytes = ArchiveOf({{"good.txt", "g"}, {c.member, "x"}});
        UploadVerdict v = CheckUploadedArchive(bytes.data(), bytes.size());
        if (c.reason == nullptr) {
            EXPECT_TRUE(v.good) << v.reason;
        } else {
            EXPECT_FALSE(v.good);
            // The whole text is compared, so the member named must be the offending one and not
            // "good.txt" before it.
            EXPECT_EQ(v.reason, std::string("This is not a valid archive: its file name \"") +
                                    c.member + "\" " + c.reason);
        }
    }
}

TEST(UploadCheck, DecodedBytesAreBoundedByARatioToTheArchivesSize) {
    auto archive = ArchiveOf({{"skin.bmp", std::string(20000, 'a')}});
    // The ratios are worked out from the real size, since the compressed length can vary with the
    // zlib in use. Division rounds down: were the size 300, 20000 / 300 = 66 would allow 19800
    // bytes, too few, and 67 would allow 20100, enough.
    const uint64_t size = archive.size();
    struct Case {
        const char* what;
        UploadLimits limits;
        bool good;
        unsigned status;
        bool byRatio;
    } cases[] = {
        {"the ratio above the decoded bytes", {1ull << 30, 20000 / size + 1}, true, 0, false},
        {"the ratio below them", {1ull << 30, 20000 / size}, false, 422, true},
        {"the total below them, the ratio above", {19999, 1000000}, false, 422, false},
    };
    // In each case one bound is set far out of the way so that the other decides. The total of
    // 19999 is one byte short of the 20000 decoded ones.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UploadVerdict v = CheckUploadedArchive(archive.data(), archive.size(), c.limits);
        EXPECT_EQ(v.good, c.good) << v.reason;
        if (!c.good) {
            EXPECT_EQ(v.status, c.status);
        }
        // Only a refusal by the ratio must name the ratio, so that the sender learns which bound
        // was met.
        if (c.byRatio) {
            EXPECT_NE(v.reason.find(std::to_string(c.limits.maxDecodedRatio) + " times"),
                      std::string::npos)
                << v.reason;
        }
    }
}

TEST(VerdictCache, KeepsTheMostRecentlyUsedWithinItsCapacity) {
    VerdictCache cache(2);
    UploadVerdict bad;
    bad.reason = "bad";
    UploadVerdict good;
    good.good = true;
    cache.Remember("a", bad);
    cache.Remember("b", good);
    ASSERT_TRUE(cache.Find("a")); // a is now used more recently than b
    cache.Remember("c", good);
    EXPECT_EQ(cache.Size(), 2u);
    // b was added after a, yet it is the one dropped: the Find above moved a ahead of it, so with
    // room for two b was the oldest when c came. A cache that went by insertion alone would have
    // lost a.
    EXPECT_FALSE(cache.Find("b"));
    // An ASSERT and not an EXPECT, because the next line reads through the result and must not run
    // when a is gone.
    ASSERT_TRUE(cache.Find("a"));
    EXPECT_EQ(cache.Find("a")->reason, "bad");
    EXPECT_TRUE(cache.Find("c")->good);
    cache.Remember("a", good); // the same digest again replaces, does not add
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_TRUE(cache.Find("a")->good);
}
