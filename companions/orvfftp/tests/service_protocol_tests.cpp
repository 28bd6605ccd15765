// The exchange service's answers and requests without a network: the bounded JSON reading,
// base64, the digest's text, the request paths and bodies, the reading of answers and which
// status each becomes, and the resumption of a broken download.
#include "ArchiveDigest.h"
#include "Base64.h"
#include "Json.h"
#include "MetaDataRecord.h"
#include "ResumePlan.h"
#include "SecureFailure.h"
#include "ServiceProtocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace orvfftp;
using namespace exchange;
using nlohmann::json;

// The longest document ParseJson may read in these tests, apart from the two calls that try the
// bound itself.
constexpr size_t kTextBound = 1000;

// The text of a JSON string; a marker for any other value.
std::string TextOf(const json& value) {
    // get_ptr answers null for a value of another type and does not throw, so a wrong type shows
    // up as a failed comparison with the marker.
    const std::string* text = value.get_ptr<const json::string_t*>();
    return text != nullptr ? *text : "(not a string)";
}

// The text of the object's string member key; a marker when there is none.
std::string MemberText(const json& object, const char* key) {
    // The two checks come first because at() throws when the value is no object or the member is
    // missing.
    return object.is_object() && object.contains(key) ? TextOf(object.at(key)) : "(no member)";
}

TEST(Json, ValidDocumentsAreRead) {
    json value;
    // Blanks before and after the document are allowed, although other text after it is refused
    // further down.
    ASSERT_TRUE(ParseJson(" {\"a\": [1, 2.5, -3e2, true, false, null], \"b\": {\"c\": \"d\"}} ",
                          kTextBound, value));
    ASSERT_TRUE(value.contains("a"));
    const json& a = value.at("a");
    ASSERT_EQ(a.size(), 6u);
    // JsonCount writes its result only on success. After 1 is read from the first element, the
    // refused 2.5 and -3e2 must leave that 1 in place.
    uint64_t count = 0;
    EXPECT_TRUE(JsonCount(a[0], count));
    EXPECT_EQ(count, 1u);
    EXPECT_FALSE(JsonCount(a[1], count)) << "2.5 is no count";
    EXPECT_FALSE(JsonCount(a[2], count)) << "a negative number is no count";
    EXPECT_EQ(count, 1u) << "unchanged";
    EXPECT_TRUE(a[3].is_boolean());
    EXPECT_TRUE(a[5].is_null());
    ASSERT_TRUE(value.contains("b"));
    EXPECT_EQ(MemberText(value.at("b"), "c"), "d");
    // "c" is a member of the inner object and must not appear in the outer one.
    EXPECT_FALSE(value.contains("c"));
}

TEST(Json, CountsAreWholeNumbersUpToTwoToThe53) {
    struct Case {
        const char* json;
        bool isCount;
        uint64_t count;
    };
    // The upper limit is 2 to the 53rd, 9007199254740992, up to which a double holds every whole
    // number exactly; one more is refused. The way the number is written matters too: -0, 1.0 and
    // 1e2 are whole in value but are no counts.
    const Case cases[] = {
        {"0", true, 0},
        {"1234", true, 1234},
        {"9007199254740992", true, 9007199254740992u},
        {"9007199254740993", false, 0},
        {"18446744073709551616", false, 0},
        {"-0", false, 0},
        {"1.0", false, 0},
        {"1e2", false, 0},
        {"\"7\"", false, 0},
        {"true", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        json value;
        // Every row is valid JSON, even the number 2 to the 64th, so a refusal can only come from
        // JsonCount.
        ASSERT_TRUE(ParseJson(c.json, kTextBound, value));
        // No row expects 99, so a refusal that writes to the result shows up.
        uint64_t count = 99;
        EXPECT_EQ(JsonCount(value, count), c.isCount);
        EXPECT_EQ(count, c.isCount ? c.count : 99u);
    }
}

TEST(Json, StringEscapesBecomeUtf8) {
    struct Case {
        const char* json;
        const char* text;
    };
    const Case cases[] = {
        {R"("plain")", "plain"},
        {R"("q\"b\\s\/n\nt\tr\rb\bf\f")", "q\"b\\s/n\nt\tr\rb\bf\f"},
        {R"("\u00e9")", "\xc3\xa9"},
        {R"("\u20AC")", "\xe2\x82\xac"},
        {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
        {"\"\xc3\xa9\"", "\xc3\xa9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        json value;
        ASSERT_TRUE(ParseJson(c.json, kTextBound, value));
        EXPECT_EQ(TextOf(value), c.text);
        json again;
        // The written form may choose its own escapes, so it is parsed again and the values are
        // compared, not the two JSON texts.
        ASSERT_TRUE(ParseJson(JsonText(value), kTextBound, again)) << "the written text reads back";
        EXPECT_EQ(TextOf(again), c.text);
    }
}

// Each refusal must leave the result untouched, and no document may be read in part.
TEST(Json, MalformedOrHostileDocumentsAreRefused) {
    const std::string deep(kMaxJsonDepth + 1, '[');
    // Besides broken syntax the list holds surrogates without their partner, truncated UTF-8, a
    // surrogate encoded in UTF-8, an overlong slash and a number too large for a double. An
    // escaped NUL is valid JSON but is refused both in a string and in a key, and so is a leading
    // byte-order mark.
    const char* cases[] = {
        "", " ", "{", "}", "[1,]", "{\"a\":}", "{\"a\" 1}", "{a:1}", "[1 2]", "01", "1.", ".5",
        "-", "1e", "+1", "tru", "nul", "\"open", "\"\\x\"", "\"\\u12\"", "\"\\ud800\"",
        "\"\\udc00\"", "\"\\ud800\\u0041\"", "\"\\u0000\"", "\"tab\tin\"", "\"\xc3\"",
        "\"\xed\xa0\x80\"", "\"\xc0\xaf\"", "1 2", "{} x", "1e999", "{\"a\\u0000\":1}",
        "\xef\xbb\xbf{}",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        // The string "before" stands for a result from an earlier call; it must survive the failed
        // parse.
        json value = "before";
        EXPECT_FALSE(ParseJson(c, kTextBound, value));
        EXPECT_EQ(TextOf(value), "before") << "unchanged";
    }
    json value;
    // The brackets are balanced, so the document is not refused as unfinished. Exactly
    // kMaxJsonDepth levels are accepted and one more is not.
    EXPECT_FALSE(ParseJson(deep + std::string(kMaxJsonDepth + 1, ']'), kTextBound, value));
    std::string justDeepEnough(kMaxJsonDepth, '[');
    EXPECT_TRUE(ParseJson(justDeepEnough + std::string(kMaxJsonDepth, ']'), kTextBound, value));
    // "[1, 2]" is six bytes long: a document may be as long as the bound, but not longer.
    EXPECT_TRUE(ParseJson("[1, 2]", 6, value));
    EXPECT_FALSE(ParseJson("[1, 2]", 5, value)) << "longer than the bound";
}

TEST(Base64, EncodesAndDecodesEveryLength) {
    struct Case {
        const char* bytes;
        const char* text;
    };
    // The lengths 0 to 6 pass through each kind of ending twice. For "f", the bits 01100110 give
    // 011001 (Z) and, filled up with zeros, 100000 (g); two signs of padding complete the group of
    // four.
    const Case cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                          {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                          {"foobar", "Zm9vYmFy"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string bytes = c.bytes;
        EXPECT_EQ(Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                  c.text);
        std::vector<uint8_t> decoded;
        ASSERT_TRUE(Base64Decode(c.text, 100, decoded));
        EXPECT_EQ(std::string(decoded.begin(), decoded.end()), bytes);
    }
    // Every byte value once, including zero and those above 127. Since 256 is 85 groups of three
    // and one byte more, the text also ends in padding.
    std::vector<uint8_t> all(256);
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> back;
    ASSERT_TRUE(Base64Decode(Base64Encode(all.data(), all.size()), all.size(), back));
    EXPECT_EQ(back, all);
    // The limit counts decoded bytes: 256 is enough for this text and 255 is not.
    EXPECT_FALSE(Base64Decode(Base64Encode(all.data(), all.size()), all.size() - 1, back))
        << "past the limit";
}

TEST(Base64, MalformedTextIsRefused) {
    // "Zh==" and "Zm9=" have the right shape but leave set bits in the part that padding discards.
    // Accepting them would give one byte sequence several texts. Missing or misplaced padding,
    // blanks, line ends and the URL alphabet's - and _ are refused as well.
    for (const char* text : {"Zg=", "Zg", "Z===", "=Zg=", "Zg==Zg==", "Zh==", "Zm9=", "Zm 9v",
                             "Zm9v\n", "Zm-v", "Zm_v"}) {
        SCOPED_TRACE(text);
        // The vector starts with one byte so that both clearing and writing on a refusal are
        // noticed.
        std::vector<uint8_t> out = {7};
        EXPECT_FALSE(Base64Decode(text, 100, out));
        EXPECT_EQ(out, std::vector<uint8_t>{7}) << "unchanged";
    }
}

TEST(ArchiveDigest, DigestTexts) {
    uint8_t digest[kSha256Size];
    // Multiples of 9, cut to a byte, give every position its own value. After 28 * 9 = 252 (fc)
    // they wrap: 29 * 9 = 261 becomes 05. Small values also show that leading zeros are written.
    for (size_t i = 0; i < kSha256Size; ++i)
        digest[i] = static_cast<uint8_t>(i * 9);
    EXPECT_EQ(DigestText(digest),
              "sha256:0009121b242d363f48515a636c757e879099a2abb4bdc6cfd8e1eaf3fc050e17");
    EXPECT_TRUE(IsDigestText(DigestText(digest)));
    EXPECT_TRUE(IsDigestText("sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    // The same digits in upper case are refused, so one digest has one text and digests can be
    // compared as strings.
    EXPECT_FALSE(IsDigestText("sha256:E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"));
    EXPECT_FALSE(IsDigestText("sha1:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b8"));
    EXPECT_FALSE(IsDigestText("sha256:e3b0"));
}

TEST(ServiceRequests, PathsAndBodies) {
    ServiceAddress address;
    address.basePath = "/trazzle/";
    // The name becomes a single path segment after the base path, which already ends in a slash. A
    // blank is written as %20.
    EXPECT_EQ(FilePath(address, "Red Tarvek.ozf"), "/trazzle/v1/files/Red%20Tarvek.ozf");
    // A slash or question mark in a name must not start a new segment or a query, and the percent
    // sign is itself escaped, so that "%e" is not read as the beginning of an escape.
    EXPECT_EQ(FilePath(address, "a/b?c#d%e.ozf"), "/trazzle/v1/files/a%2Fb%3Fc%23d%25e.ozf");
    // The literal is split because "d" is a hex digit and would be drawn into the escape \xb8.
    // Each UTF-8 byte is escaped by itself, in upper-case hex.
    EXPECT_EQ(ArchivePath(address, "r\xc3\xb8" "d.ozf"), "/trazzle/v1/files/r%C3%B8d.ozf/archive");
    // Empty kind, search text and cursor are left out of the query; the limit is always given in
    // these paths.
    EXPECT_EQ(ListPath(address, "", "", 200, ""), "/trazzle/v1/files?limit=200");
    // The plus in the cursor is written as %2B, because a bare one in a query is often read as a
    // blank. The & in the search text would otherwise end the parameter.
    EXPECT_EQ(ListPath(address, "Gorvath_skinfile", "red & blue", 50, "cur+sor"),
              "/trazzle/v1/files?limit=50&kind=Gorvath_skinfile&q=red%20%26%20blue&after=cur%2Bsor");
    // Ascending by name gives the same path as no sort at all. Any other choice names both sort
    // and order, and they stand before the search text and the cursor.
    EXPECT_EQ(ListPath(address, "", "", 100, "", "name", false), "/trazzle/v1/files?limit=100");
    EXPECT_EQ(ListPath(address, "", "", 100, "", "name", true),
              "/trazzle/v1/files?limit=100&sort=name&order=desc");
    EXPECT_EQ(ListPath(address, "", "x", 100, "c", "downloads", true),
              "/trazzle/v1/files?limit=100&sort=downloads&order=desc&q=x&after=c");
    EXPECT_EQ(ListPath(address, "", "", 100, "", "created", false),
              "/trazzle/v1/files?limit=100&sort=created&order=asc");

    // The quote, the backslash and the control character would each break a JSON string if they
    // were copied in as they are. The body is parsed back to show that the password arrives
    // unchanged.
    SecretText password("p\"w\\\x01");
    SecretText body = CredentialsBody("Tamsin", password);
    json value;
    ASSERT_TRUE(ParseJson(body.View(), kTextBound, value));
    EXPECT_EQ(MemberText(value, "name"), "Tamsin");
    EXPECT_EQ(MemberText(value, "password"), "p\"w\\\x01");

    // These twelve bytes are a record's raw form without entries. Twelve is a multiple of three,
    // so the Base64 text has 16 characters and no padding.
    std::vector<uint8_t> raw = {'O', 'M', 'D', '1', 12, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(ParseJson(StoreFileBody(raw, "sha256:00"), kTextBound, value));
    EXPECT_EQ(MemberText(value, "record"), "T01EMQwAAAAAAAAA");
    EXPECT_EQ(MemberText(value, "archive"), "sha256:00");

    EXPECT_EQ(ReportsPath(address, "Red Tarvek.ozf"), "/trazzle/v1/files/Red%20Tarvek.ozf/reports");
    // Quotes, a line break and a two-byte character have to survive in the free text of a report.
    ASSERT_TRUE(ParseJson(ReportBody("stolen", "\"mine\"\n r\xc3\xb8" "d"), kTextBound, value));
    EXPECT_EQ(MemberText(value, "reason"), "stolen");
    EXPECT_EQ(MemberText(value, "text"), "\"mine\"\n r\xc3\xb8" "d");
}

TEST(ServiceRequests, ReportReasonsAreTheServicesFive) {
    for (const char* reason : {"offensive", "stolen", "broken", "malicious", "other"})
        EXPECT_TRUE(IsReportReason(reason)) << reason;
    // The match is exact: another case, a trailing blank or a trailing line break makes it a
    // different word.
    for (const char* reason : {"", "Offensive", "stolen ", "spam", "other\n"})
        EXPECT_FALSE(IsReportReason(reason)) << reason;
}

// The wait of a refused report: delta-seconds only, rounded up to whole minutes, hours beyond
// two of them.
TEST(ServiceAnswers, TheWaitBeforeTheNextReport) {
    struct Case {
        const char* header;
        std::optional<uint64_t> seconds;
        const char* wait; // the end of the text; null: the fixed text
    };
    // Up to nine digits are read and ten are refused; blanks around the number do not matter. 61
    // seconds become 2 minutes and 3599 become 60. From 7200 on hours are told, also rounded up:
    // 999999999 / 3600 is 277777.8, so 277778. Zero still says a minute.
    const Case cases[] = {
        {"", std::nullopt, nullptr},
        {"abc", std::nullopt, nullptr},
        {"-5", std::nullopt, nullptr},
        {"12 34", std::nullopt, nullptr},
        {"Wed, 21 Oct 2026 07:28:00 GMT", std::nullopt, nullptr},
        {"1234567890", std::nullopt, nullptr},
        {"0", 0, "in a minute."},
        {" 59 ", 59, "in a minute."},
        {"60", 60, "in a minute."},
        {"61", 61, "in 2 minutes."},
        {"3599", 3599, "in 60 minutes."},
        {"7140", 7140, "in 119 minutes."},
        {"7200", 7200, "in 2 hours."},
        {"999999999", 999999999, "in 277778 hours."},
    };
    // The text used when no wait could be read is the same one that the status gives by itself.
    const std::string fixed = TransferStatusText(FO_ERROR_TOO_MANY_REPORTS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(ReadRetryAfter(c.header), c.seconds);
        const std::string text = TooManyReportsText(c.seconds);
        if (c.wait == nullptr) {
            EXPECT_EQ(text, fixed);
        } else {
            // rfind with position 0 asks whether the text begins with the fixed sentence; the next
            // line compares just its end with the wait.
            EXPECT_EQ(text.rfind(kTooManyReportsText, 0), 0u) << text;
            EXPECT_EQ(text.substr(text.size() - std::strlen(c.wait)), c.wait) << text;
        }
    }
}

// Append keeps what was there, Wipe leaves an empty text, and the object can be filled again
// afterwards.
TEST(ServiceRequests, SecretTextsAreWipedWhenTheyChange) {
    SecretText text("secret");
    // The appended part is much longer than the first text, so the content must also survive the
    // growth.
    text.Append(std::string(100, 'x'));
    EXPECT_EQ(text.View(), "secret" + std::string(100, 'x'));
    text.Wipe();
    EXPECT_TRUE(text.empty());
    text.Assign("other");
    EXPECT_EQ(text.View(), "other");
}

// A well-formed digest text, shared by the file objects, the upload answers and the entity tags
// below.
const char kDigest[] = "sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// Builds one file object. The extra members go in just before the closing brace, so a non-empty
// extra must begin with a comma. It may repeat a member such as downloads or updated: the later
// one counts, which the tests below rely on.
std::string FileJson(const std::string& extra) {
    return std::string("{\"name\":\"Red.ozf\",\"kind\":\"Gorvath_skinfile\",\"author\":\"Tam\","
                       "\"description\":\"red \\u00e9\",\"owner\":\"Tamsin\",\"size\":1234,"
                       "\"digest\":\"") +
           kDigest + "\",\"updated\":\"2026-01-01T00:00:00Z\",\"downloads\":7,\"etag\":\"\\\"v1\\\"\"" +
           extra + "}";
}

TEST(ServiceAnswers, FileObjectsAndPages) {
    ServiceFile file;
    // The record member is Base64 of a raw form without entries, which is why its decoded size is
    // exactly that of the header.
    ASSERT_TRUE(ReadFileObject(FileJson(",\"record\":\"T01EMQwAAAAAAAAA\""), file));
    EXPECT_EQ(file.name, "Red.ozf");
    EXPECT_EQ(file.kind, "Gorvath_skinfile");
    EXPECT_EQ(file.author, "Tam");
    EXPECT_EQ(file.description, "red \xc3\xa9");
    EXPECT_EQ(file.owner, "Tamsin");
    EXPECT_EQ(file.size, 1234u);
    EXPECT_EQ(file.downloads, 7u);
    EXPECT_EQ(file.digest, kDigest);
    // The entity tag keeps its quotes, as they are part of the tag in HTTP.
    EXPECT_EQ(file.etag, "\"v1\"");
    EXPECT_EQ(file.record.size(), kRawMetaDataHeaderSize);

    // An array instead of an object, an object without members, one without a digest, and one with
    // a negative size and a malformed digest.
    const char* refused[] = {
        "[]", "{}", "{\"name\":\"a.ozf\",\"size\":1}",
        "{\"name\":\"a.ozf\",\"size\":-1,\"digest\":\"x\"}",
    };
    for (const char* body : refused) {
        SCOPED_TRACE(body);
        EXPECT_FALSE(ReadFileObject(body, file));
    }
    EXPECT_FALSE(ReadFileObject(FileJson(",\"record\":\"not base64\""), file));
    // "AAAA" is valid Base64 but decodes to three bytes that are no raw record, so decoding alone
    // is not enough.
    EXPECT_FALSE(ReadFileObject(FileJson(",\"record\":\"AAAA\""), file)) << "no raw form";
    // A number where a text belongs refuses the whole file, while null in the same place, just
    // below, counts as a missing text.
    EXPECT_FALSE(ReadFileObject(std::string("{\"name\":\"a.ozf\",\"size\":1,\"digest\":\"") +
                                    kDigest + "\",\"author\":7}",
                                file))
        << "a text of the wrong type";
    ASSERT_TRUE(ReadFileObject(std::string("{\"name\":\"a.ozf\",\"size\":1,\"digest\":\"") +
                                   kDigest + "\",\"author\":null}",
                               file))
        << "a missing text is empty";
    // The same object held "Tam" after the first reading, so an absent text has to clear the old
    // value and not just skip it.
    EXPECT_EQ(file.author, "");
    EXPECT_EQ(file.status, "") << "shown to the owner alone";

    // The owner's view of a file the moderators hid.
    ASSERT_TRUE(ReadFileObject(
        FileJson(",\"status\":\"hidden\",\"status_reason\":\"Holds another\u2019s work.\""),
        file));
    EXPECT_EQ(file.status, "hidden");
    EXPECT_EQ(file.statusReason, "Holds another\xe2\x80\x99s work.");
    ASSERT_TRUE(ReadFileObject(FileJson(",\"status\":\"listed\",\"status_reason\":null"), file));
    EXPECT_EQ(file.status, "listed");
    EXPECT_EQ(file.statusReason, "");
    EXPECT_FALSE(ReadFileObject(FileJson(",\"status\":1"), file));

    std::vector<ServiceFile> files;
    std::string next;
    // The total starts out filled, so a page without one must empty it; otherwise the caller would
    // keep the figure of an earlier page.
    std::optional<ListTotal> total = ListTotal{9, true};
    ASSERT_TRUE(ReadFilePage("{\"files\":[" + FileJson("") + "," + FileJson("") +
                                 "],\"next\":\"abc\"}",
                             files, next, total));
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(next, "abc");
    EXPECT_FALSE(total) << "a later page tells no total";
    // A null next marks the last page and is told as an empty cursor. The two files of the page
    // before must be gone from the list.
    ASSERT_TRUE(ReadFilePage("{\"files\":[],\"next\":null}", files, next, total));
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(next, "");
    EXPECT_FALSE(ReadFilePage("{\"files\":[]}", files, next, total)) << "next is always there";
    // An empty cursor is refused, since the caller could not tell it from the end of the list.
    EXPECT_FALSE(ReadFilePage("{\"files\":[],\"next\":\"\"}", files, next, total));
    // One entry that is no file object refuses the page as a whole.
    EXPECT_FALSE(ReadFilePage("{\"files\":[1],\"next\":null}", files, next, total));

    struct TotalCase {
        const char* members;
        bool read;
        std::optional<ListTotal> total;
    };
    // A total without the estimate flag counts as exact. Unlike an absent total, a null, negative,
    // fractional or quoted one refuses the page, and so does a flag that is 1 instead of true.
    const TotalCase totals[] = {
        {",\"total\":0,\"total_is_estimate\":false", true, ListTotal{0, false}},
        {",\"total\":1234,\"total_is_estimate\":false", true, ListTotal{1234, false}},
        {",\"total\":120000,\"total_is_estimate\":true", true, ListTotal{120000, true}},
        {",\"total\":7", true, ListTotal{7, false}},
        {",\"total\":-1,\"total_is_estimate\":false", false, std::nullopt},
        {",\"total\":1.5,\"total_is_estimate\":false", false, std::nullopt},
        {",\"total\":\"12\",\"total_is_estimate\":false", false, std::nullopt},
        {",\"total\":12,\"total_is_estimate\":1", false, std::nullopt},
        {",\"total\":null", false, std::nullopt},
    };
    for (const TotalCase& c : totals) {
        SCOPED_TRACE(c.members);
        // The preset value matches no row, so it shows both that an accepted page replaces the
        // total and that a refused page leaves it alone.
        std::optional<ListTotal> read = ListTotal{5, true};
        ASSERT_EQ(ReadFilePage(std::string("{\"files\":[],\"next\":null") + c.members + "}",
                               files, next, read),
                  c.read);
        if (c.read)
            EXPECT_EQ(read, c.total);
        else
            EXPECT_EQ(read, (ListTotal{5, true})) << "unchanged";
    }
}

// The one form of thumbnail accepted below: the service's own picture path followed by a digest
// text.
const char kPicture[] =
    "/v1/pictures/sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// There are two outcomes for a bad member. A value out of range or in the wrong form counts as
// absent and the file is still read; a thumbnail or time that is not a text refuses the file.
TEST(ServiceAnswers, TheCataloguesMembersAreCheckedOneByOne) {
    struct Case {
        std::string members; // after the object's others ("downloads" 7, "updated" no time)
        bool read;
        std::string thumbnail;
        uint64_t downloads;
        std::optional<double> rating;
        uint64_t ratings;
        std::string created;
    };
    const std::string thumbnail = std::string(",\"thumbnail\":\"") + kPicture + "\"";
    // A rating needs at least one vote and a mean from 1 to 5: 0.5 and 5.01 are dropped while
    // their count of 1 stays, and a count of -1 or 1.5 becomes 0 and takes the rating with it. Bad
    // downloads give 0 instead of the 7 in FileJson. Times need the T, a final Z and, after a
    // point, at least one digit; ten digits, an offset or an endless tail are dropped.
    const Case cases[] = {
        {thumbnail + ",\"rating\":4.5,\"ratings\":2,\"created\":\"2026-03-04T05:06:07.089Z\"", true,
         kPicture, 7, 4.5, 2, "2026-03-04T05:06:07.089Z"},
        {",\"rating\":null,\"ratings\":0,\"thumbnail\":null", true, "", 7, std::nullopt, 0, ""},
        {",\"rating\":3,\"ratings\":1,\"created\":\"2026-03-04T05:06:07Z\"", true, "", 7, 3.0, 1,
         "2026-03-04T05:06:07Z"},
        // Values no service sends count as none.
        {",\"thumbnail\":\"/v1/pictures/x\"", true, "", 7, std::nullopt, 0, ""},
        {",\"thumbnail\":\"http://elsewhere/a.jpg\"", true, "", 7, std::nullopt, 0, ""},
        {",\"rating\":4.5,\"ratings\":0", true, "", 7, std::nullopt, 0, ""},
        {",\"rating\":0.5,\"ratings\":1", true, "", 7, std::nullopt, 1, ""},
        {",\"rating\":5.01,\"ratings\":1", true, "", 7, std::nullopt, 1, ""},
        {",\"rating\":\"4\",\"ratings\":1", true, "", 7, std::nullopt, 1, ""},
        {",\"rating\":4,\"ratings\":-1", true, "", 7, std::nullopt, 0, ""},
        {",\"rating\":4,\"ratings\":1.5", true, "", 7, std::nullopt, 0, ""},
        {",\"downloads\":-3", true, "", 0, std::nullopt, 0, ""},
        {",\"downloads\":\"3\"", true, "", 0, std::nullopt, 0, ""},
        {",\"downloads\":1e300", true, "", 0, std::nullopt, 0, ""},
        {",\"created\":\"yesterday\"", true, "", 7, std::nullopt, 0, ""},
        {",\"created\":\"2026-03-04 05:06:07Z\"", true, "", 7, std::nullopt, 0, ""},
        {",\"created\":\"2026-03-04T05:06:07.Z\"", true, "", 7, std::nullopt, 0, ""},
        {",\"created\":\"2026-03-04T05:06:07.0123456789Z\"", true, "", 7, std::nullopt, 0, ""},
        {",\"created\":\"2026-03-04T05:06:07.089+01:00\"", true, "", 7, std::nullopt, 0, ""},
        {",\"created\":\"2026-03-04T05:06:07.089Z" + std::string(5000, 'Z') + "\"", true, "", 7,
         std::nullopt, 0, ""},
        // Texts of the wrong type refuse the file, as its other texts do.
        {",\"thumbnail\":5", false, "", 0, std::nullopt, 0, ""},
        {",\"created\":[]", false, "", 0, std::nullopt, 0, ""},
        {",\"updated\":{}", false, "", 0, std::nullopt, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        ServiceFile file;
        ASSERT_EQ(ReadFileObject(FileJson(c.members), file), c.read);
        // For a refused file the other columns are fillers and are not compared.
        if (!c.read)
            continue;
        EXPECT_EQ(file.thumbnail, c.thumbnail);
        EXPECT_EQ(file.downloads, c.downloads);
        EXPECT_EQ(file.rating, c.rating);
        EXPECT_EQ(file.ratings, c.ratings);
        EXPECT_EQ(file.created, c.created);
        // Dropping one bad member must leave its neighbours alone, so the object's own time of
        // change is still there in every accepted row.
        EXPECT_EQ(file.updated, "2026-01-01T00:00:00Z");
    }
    std::vector<ServiceFile> files;
    std::string next;
    std::optional<ListTotal> total;
    // The same members have to arrive when the file is an element of a page and not a document of
    // its own.
    ASSERT_TRUE(ReadFilePage("{\"files\":[" + FileJson(thumbnail + ",\"rating\":2.25,\"ratings\":4") +
                                 "],\"next\":null}",
                             files, next, total));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].thumbnail, kPicture);
    // An optional compared with a plain number is equal only if it holds a value, so this also
    // shows that the rating is present.
    EXPECT_EQ(files[0].rating, 2.25);
    EXPECT_EQ(files[0].ratings, 4u);
}

TEST(ServiceAnswers, TheCatalogueAsRecordKeys) {
    // One decimal is always written. 2.25 lies exactly between two texts and goes up to 2.3, while
    // 4.96 rounds to 5.0. Means outside the scale are moved to its ends: 0.2 reads 1.0 and 9.0
    // reads 5.0.
    const struct {
        double mean;
        const char* text;
    } means[] = {{1.0, "1.0"}, {4.5, "4.5"}, {5.0, "5.0"}, {3.6666, "3.7"}, {2.25, "2.3"},
                 {1.04, "1.0"}, {4.96, "5.0"}, {0.2, "1.0"}, {9.0, "5.0"}};
    for (const auto& m : means) {
        SCOPED_TRACE(m.mean);
        EXPECT_EQ(RatingText(m.mean), m.text);
    }

    MetaDataRecord record;
    FileCatalogue file;
    file.thumbnail = kPicture;
    file.downloads = 12;
    file.rating = 3.5;
    file.ratings = 2;
    file.created = "2026-03-04T05:06:07.089Z";
    file.updated = "2026-03-05T05:06:07.089Z";
    // A key that is not part of the catalogue is set first; the list below checks that it is still
    // there afterwards.
    ASSERT_TRUE(record.Set("FileName", "a.ozf", 6));
    ASSERT_TRUE(SetCatalogueKeys(file, record));
    const struct {
        const char* key;
        const char* value; // null: absent
    } told[] = {{"FileThumbnail", kPicture},
                {"FileDownloads", "12"},
                {"FileRating", "3.5"},
                {"FileRatings", "2"},
                {"FileCreated", "2026-03-04T05:06:07.089Z"},
                {"FileUpdated", "2026-03-05T05:06:07.089Z"},
                {"FileName", "a.ozf"}};
    for (const auto& k : told) {
        SCOPED_TRACE(k.key);
        const MetaDataEntry* entry = record.Find(k.key);
        // The entry is checked before it is used, because the next line reads through the pointer.
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->Text(), k.value);
    }

    // A file nobody rated, without a thumbnail: those keys go, the counts say 0.
    ASSERT_TRUE(SetCatalogueKeys(FileCatalogue{}, record));
    // The record still carried the first file's keys, so they must be removed and not just left
    // unset. Otherwise a record used again would show another file's picture or rating.
    EXPECT_EQ(record.Find("FileThumbnail"), nullptr);
    EXPECT_EQ(record.Find("FileRating"), nullptr);
    EXPECT_EQ(record.Find("FileCreated"), nullptr);
    EXPECT_EQ(record.Find("FileUpdated"), nullptr);
    // The two counts differ from the other keys: they are written even when they are 0.
    ASSERT_NE(record.Find("FileRatings"), nullptr);
    EXPECT_STREQ(record.Find("FileRatings")->Text(), "0");
    EXPECT_STREQ(record.Find("FileDownloads")->Text(), "0");
}

TEST(ServiceAnswers, TokensDigestsAndErrorTexts) {
    SecretText token;
    EXPECT_TRUE(ReadSessionToken("{\"token\":\"abc\",\"expires\":\"x\"}", token));
    EXPECT_EQ(token.View(), "abc");
    // An empty token is refused like one of the wrong type, since it could not identify a session.
    EXPECT_FALSE(ReadSessionToken("{\"token\":\"\"}", token));
    EXPECT_FALSE(ReadSessionToken("{\"token\":5}", token));

    std::string digest;
    EXPECT_TRUE(ReadBlobDigest(std::string("{\"digest\":\"") + kDigest + "\",\"size\":3}", digest));
    EXPECT_EQ(digest, kDigest);
    // The digest of an upload is checked for its form before it is handed on, not just for being a
    // text.
    EXPECT_FALSE(ReadBlobDigest("{\"digest\":\"sha256:zz\"}", digest));

    EXPECT_EQ(ReadErrorText("{\"error\":\"The password must have 8 characters.\"}"),
              "The password must have 8 characters.");
    // Control characters, the line break as well as the bell, become blanks so that the message
    // stays on one line. That is where the final blank comes from.
    EXPECT_EQ(ReadErrorText("{\"error\":\"two\\nlines\\u0007\"}"), "two lines ");
    // A body that is not JSON, such as a gateway's page, gives an empty text, and so does an error
    // member that is no text.
    EXPECT_EQ(ReadErrorText("<html>Bad gateway</html>"), "");
    EXPECT_EQ(ReadErrorText("{\"error\":3}"), "");
    // One byte is left before the limit and the next character needs two. The cut comes before
    // that character, so the text ends one byte short instead of in broken UTF-8.
    std::string longText = ReadErrorText("{\"error\":\"" + std::string(kMaxServiceTextLength - 1, 'a') +
                                         "\\u00e9\\u00e9\"}");
    EXPECT_EQ(longText, std::string(kMaxServiceTextLength - 1, 'a')) << "cut before a character";

    // The digest is taken from a tag with or without quotes. A weak tag, marked W/, does not
    // promise identical bytes and gives nothing, nor does a tag that holds no digest.
    EXPECT_EQ(DigestOfEtag(std::string("\"") + kDigest + "\""), kDigest);
    EXPECT_EQ(DigestOfEtag(kDigest), kDigest);
    EXPECT_EQ(DigestOfEtag(std::string("W/\"") + kDigest + "\""), "");
    EXPECT_EQ(DigestOfEtag("\"v1\""), "");
}

TEST(ServiceAnswers, StatusOfEachAnswer) {
    struct Case {
        ServiceCall call;
        unsigned http;
        FO_STATUS status;
    };
    // The same HTTP status can mean different things by call. 412 is a taken name for StoreNew but
    // a change made meanwhile for StoreReplace; 401 is a failed sign-in for SignIn and a missing
    // one elsewhere; 409 is a taken name or a repeated report. Success is narrow as well: StoreNew
    // accepts 201 but not 200, and StoreReplace the reverse. Answers without a meaning of their
    // own become FO_ERROR_SERVICE_REFUSED.
    const Case cases[] = {
        {ServiceCall::SignIn, 201, FO_OK},
        {ServiceCall::SignIn, 401, FO_ERROR_SIGN_IN_FAILED},
        {ServiceCall::SignIn, 429, FO_ERROR_SERVICE_REFUSED},
        {ServiceCall::SignIn, 503, FO_ERROR_SERVICE_REFUSED},
        {ServiceCall::CreateAccount, 201, FO_OK},
        {ServiceCall::CreateAccount, 409, FO_ERROR_NAME_TAKEN},
        {ServiceCall::CreateAccount, 400, FO_ERROR_SERVICE_REFUSED},
        {ServiceCall::UploadBlob, 201, FO_OK},
        {ServiceCall::UploadBlob, 401, FO_ERROR_NOT_SIGNED_IN},
        {ServiceCall::UploadBlob, 413, FO_ERROR_SERVICE_REFUSED},
        {ServiceCall::UploadBlob, 422, FO_ERROR_SERVICE_REFUSED},
        {ServiceCall::UploadBlob, 507, FO_ERROR_SERVICE_REFUSED},
        {ServiceCall::StoreNew, 201, FO_OK},
        {ServiceCall::StoreNew, 200, FO_ERROR_SERVICE_REFUSED},
        {ServiceCall::StoreNew, 412, FO_ERROR_NAME_TAKEN},
        {ServiceCall::StoreNew, 403, FO_ERROR_NOT_OWNER},
        {ServiceCall::StoreNew, 400, FO_ERROR_SERVICE_REFUSED},
        {ServiceCall::StoreReplace, 200, FO_OK},
        {ServiceCall::StoreReplace, 201, FO_ERROR_SERVICE_REFUSED},
        {ServiceCall::StoreReplace, 403, FO_ERROR_NOT_OWNER},
        {ServiceCall::StoreReplace, 404, FO_ERROR_NOT_FOUND},
        {ServiceCall::StoreReplace, 412, FO_ERROR_CHANGED_MEANWHILE},
        {ServiceCall::LookUp, 200, FO_OK},
        {ServiceCall::LookUp, 404, FO_ERROR_NOT_FOUND},
        {ServiceCall::LookUp, 400, FO_ERROR_SERVICE_REFUSED},
        {ServiceCall::List, 200, FO_OK},
        {ServiceCall::List, 500, FO_ERROR_SERVICE_REFUSED},
        {ServiceCall::Download, 200, FO_OK},
        {ServiceCall::Download, 206, FO_OK},
        {ServiceCall::Download, 404, FO_ERROR_NOT_FOUND},
        {ServiceCall::Download, 416, FO_ERROR_SERVICE_REFUSED},
        {ServiceCall::Report, 201, FO_OK},
        {ServiceCall::Report, 200, FO_ERROR_SERVICE_REFUSED},
        {ServiceCall::Report, 400, FO_ERROR_SERVICE_REFUSED},
        {ServiceCall::Report, 401, FO_ERROR_NOT_SIGNED_IN},
        {ServiceCall::Report, 404, FO_ERROR_NOT_FOUND},
        {ServiceCall::Report, 409, FO_ERROR_ALREADY_REPORTED},
        {ServiceCall::Report, 429, FO_ERROR_TOO_MANY_REPORTS},
    };
    for (const Case& c : cases) {
        // The rows have no label, so the call's number and the HTTP status identify the one that
        // fails.
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.call) << " " << c.http);
        EXPECT_EQ(StatusOfAnswer(c.call, c.http), c.status);
    }
    EXPECT_EQ(AnswerWithoutText(502), "The exchange service answered with status 502 and gave no reason.");
}

TEST(ResumePlan, ContentRanges) {
    uint64_t first = 9, last = 9, total = 9;
    // Both ends are inclusive: 100-199 covers 100 bytes, and the last position may be at most the
    // total less one.
    EXPECT_TRUE(ParseContentRange("bytes 100-199/200", &first, &last, &total));
    EXPECT_EQ(first, 100u);
    EXPECT_EQ(last, 199u);
    EXPECT_EQ(total, 200u);
    // Refused are a range without positions, an end before its start, an end equal to the total,
    // another unit, a trailing blank, a missing start or total, and a total that does not fit in
    // 64 bits.
    for (const char* header : {"", "bytes */200", "bytes 100-99/200", "bytes 100-200/200",
                               "items 0-1/2", "bytes 0-1/2 ", "bytes -1/2", "bytes 0-1/",
                               "bytes 0-1/99999999999999999999"}) {
        SCOPED_TRACE(header);
        EXPECT_FALSE(ParseContentRange(header, &first, &last, &total));
    }
}

TEST(ResumePlan, ABrokenBodyContinuesFromTheKeptBytes) {
    ResumePlan plan;
    // Nothing has been received yet, so the first request asks for the whole file and carries
    // neither header.
    EXPECT_EQ(plan.RangeHeader(), "");
    EXPECT_EQ(plan.IfRangeHeader(), "");
    // The first answer fixes the total and the version that later parts are measured against.
    ASSERT_EQ(plan.OnAnswer(200, 1000, true, "\"sha256:aa\"", ""), ResumePlan::Answer::Start);
    plan.OnBytes(400);
    // False means that the body stopped early: 400 of 1000 bytes have arrived.
    EXPECT_FALSE(plan.OnBodyEnded());
    ASSERT_TRUE(plan.MayResume());
    plan.Resuming();
    // The next request starts at position 400, the first byte not yet held. If-Range carries the
    // version, so a server whose file has changed answers with the whole file instead of a part of
    // another one.
    EXPECT_EQ(plan.RangeHeader(), "bytes=400-");
    EXPECT_EQ(plan.IfRangeHeader(), "\"sha256:aa\"");
    // 600 bytes from 400 to 999 fit exactly onto the 400 kept, with the same total and the same
    // version.
    ASSERT_EQ(plan.OnAnswer(206, 600, true, "\"sha256:aa\"", "bytes 400-999/1000"),
              ResumePlan::Answer::Continue);
    plan.OnBytes(600);
    EXPECT_TRUE(plan.OnBodyEnded());
    EXPECT_EQ(plan.Kept(), 1000u);
}

TEST(ResumePlan, AnswersThatDoNotContinueTheBytes) {
    struct Case {
        const char* what;
        unsigned http;
        uint64_t length;
        const char* etag;
        const char* range;
        ResumePlan::Answer answer;
    };
    // Each refused part differs from the expected "bytes 400-999/1000" in one respect. The range
    // 400-499 agrees with its own length of 100 but does not reach the end. In the disagreeing row
    // the range covers 600 bytes and the length says 599.
    const Case cases[] = {
        {"the whole file again, changed", 200, 1500, "\"sha256:bb\"", "", ResumePlan::Answer::Start},
        {"another start", 206, 500, "\"sha256:aa\"", "bytes 500-999/1000", ResumePlan::Answer::Refuse},
        {"another total", 206, 600, "\"sha256:aa\"", "bytes 400-999/1200", ResumePlan::Answer::Refuse},
        {"not to the end", 206, 100, "\"sha256:aa\"", "bytes 400-499/1000", ResumePlan::Answer::Refuse},
        {"another version", 206, 600, "\"sha256:bb\"", "bytes 400-999/1000", ResumePlan::Answer::Refuse},
        {"length and range disagree", 206, 599, "\"sha256:aa\"", "bytes 400-999/1000",
         ResumePlan::Answer::Refuse},
        {"no range", 206, 600, "\"sha256:aa\"", "", ResumePlan::Answer::Refuse},
        {"not satisfiable", 416, 0, "", "bytes */1000", ResumePlan::Answer::Refuse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row begins with a new plan in the same state: 400 of 1000 bytes of version aa
        // kept, and a resume under way.
        ResumePlan plan;
        ASSERT_EQ(plan.OnAnswer(200, 1000, true, "\"sha256:aa\"", ""), ResumePlan::Answer::Start);
        plan.OnBytes(400);
        EXPECT_FALSE(plan.OnBodyEnded());
        plan.Resuming();
        EXPECT_EQ(plan.OnAnswer(c.http, c.length, true, c.etag, c.range), c.answer);
        // A full answer during a resume is no error but a new beginning. The 400 old bytes are
        // given up, and the total and the version are those of the new file.
        if (c.answer == ResumePlan::Answer::Start) {
            EXPECT_EQ(plan.Kept(), 0u);
            EXPECT_EQ(plan.Total(), 1500u);
            EXPECT_EQ(plan.IfRangeHeader(), "\"sha256:bb\"");
        }
    }
    ResumePlan plan;
    // Without a length the plan could not tell a complete body from a broken one.
    EXPECT_EQ(plan.OnAnswer(200, 0, false, "\"sha256:aa\"", ""), ResumePlan::Answer::Refuse)
        << "a whole archive of unknown length";
    // Without a version a later part could not be matched to the bytes already kept.
    EXPECT_EQ(plan.OnAnswer(200, 10, true, "", ""), ResumePlan::Answer::Refuse) << "no version";
    // The range is consistent in itself, but the plan had asked for no part, so the status alone
    // is reason to refuse.
    EXPECT_EQ(plan.OnAnswer(206, 10, true, "\"x\"", "bytes 0-9/10"), ResumePlan::Answer::Refuse)
        << "a part before anything was asked";
}

TEST(ResumePlan, AtMostThreeResumes) {
    ResumePlan plan;
    ASSERT_EQ(plan.OnAnswer(200, 1000, true, "\"e\"", ""), ResumePlan::Answer::Start);
    int resumes = 0;
    // No bytes arrive, so each body ends early and only MayResume can end the loop. The bound of
    // 10 keeps the test from running forever if it never did.
    while (!plan.OnBodyEnded() && plan.MayResume() && resumes < 10) {
        plan.Resuming();
        ++resumes;
    }
    EXPECT_EQ(resumes, kMaxResumes);
    EXPECT_FALSE(plan.MayResume());
}

} // namespace

namespace {

// What the system says of a refused secure connection: the gravest fault its notice's flags
// name, else the one its code names, else the channel's failure; other codes are no such
// refusal.
TEST(SecureFailure, TheGravestFaultNamedIsTold) {
    using namespace orvfftp;
    struct Case {
        uint32_t error;
        // The flags are bits and may be combined; 0 means that no notice named a fault.
        uint32_t flags;
        FO_STATUS status;
    };
    // With several flags one wins: revoked over expired, and an unknown authority over a wrong
    // name and a channel error. A flag also outweighs the code, so a channel error with the date
    // flag is told as expired. FO_OK here does not mean success but that the error is no secure
    // failure; 12002 stays so even with a flag set.
    const Case cases[] = {
        {secure_error::kSecureFailure, secure_flag::kInvalidAuthority,
         FO_ERROR_CERTIFICATE_UNTRUSTED},
        {secure_error::kSecureFailure, secure_flag::kCertNameInvalid,
         FO_ERROR_CERTIFICATE_WRONG_NAME},
        {secure_error::kSecureFailure, secure_flag::kCertDateInvalid,
         FO_ERROR_CERTIFICATE_EXPIRED},
        {secure_error::kSecureFailure, secure_flag::kCertRevoked, FO_ERROR_CERTIFICATE_REVOKED},
        {secure_error::kSecureFailure, secure_flag::kRevocationUnchecked,
         FO_ERROR_CERTIFICATE_UNCHECKED},
        {secure_error::kSecureFailure, secure_flag::kWrongUsage, FO_ERROR_CERTIFICATE_UNTRUSTED},
        {secure_error::kSecureFailure, secure_flag::kChannelError,
         FO_ERROR_SECURE_CONNECTION_FAILED},
        {secure_error::kSecureFailure, 0, FO_ERROR_SECURE_CONNECTION_FAILED},
        {secure_error::kSecureFailure, secure_flag::kCertDateInvalid | secure_flag::kCertRevoked,
         FO_ERROR_CERTIFICATE_REVOKED},
        {secure_error::kSecureFailure,
         secure_flag::kCertNameInvalid | secure_flag::kInvalidAuthority |
             secure_flag::kChannelError,
         FO_ERROR_CERTIFICATE_UNTRUSTED},
        {secure_error::kChannelError, 0, FO_ERROR_SECURE_CONNECTION_FAILED},
        {secure_error::kCertNameInvalid, 0, FO_ERROR_CERTIFICATE_WRONG_NAME},
        {secure_error::kCertDateInvalid, 0, FO_ERROR_CERTIFICATE_EXPIRED},
        {secure_error::kInvalidAuthority, 0, FO_ERROR_CERTIFICATE_UNTRUSTED},
        {secure_error::kCertRevoked, 0, FO_ERROR_CERTIFICATE_REVOKED},
        {secure_error::kChannelError, secure_flag::kCertDateInvalid, FO_ERROR_CERTIFICATE_EXPIRED},
        {secure_error::kClientCertNeeded, 0, FO_ERROR_SECURE_CONNECTION_FAILED},
        {12029, 0, FO_OK},                             // cannot connect
        {12002, secure_flag::kInvalidAuthority, FO_OK}, // a timeout, whatever a notice said
    };
    for (const Case& c : cases) {
        // The code and the flags, in decimal, are the only means to tell which row failed.
        SCOPED_TRACE(std::to_string(c.error) + " " + std::to_string(c.flags));
        EXPECT_EQ(StatusOfSecureFailure(c.error, c.flags), c.status);
    }
}

} // namespace
