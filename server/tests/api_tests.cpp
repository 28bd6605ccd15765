// The exchange's API against a real server and PostgreSQL: statuses, names, ownership and the
// create race, conditional PUT, paging while files arrive, refused archives, secrets kept out of
// the database and the log, the sign-in limit, downloads and ranges, the quota, the sweep of
// unnamed archives (also one whose commit fails), a server killed during an upload, and archive
// checks and sign-in floods that leave health and reads fast.
#include "ApiFixture.h"
#include "Images.h"
#include "Imitations.h"
#include "MetaDataRecord.h"
#include "Encodings.h"
#include "Names.h"

#include <sodium.h>
#include <cctype>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <latch>
#include <set>
#include <sstream>
#include <thread>

using namespace exchange_test;

namespace {

// The body of a sign-in with the account's right password; tests that need a wrong one build their
// own.
std::string Login(const Account& a) {
    return nlohmann::json{{"name", a.name}, {"password", a.password}}.dump();
}

std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::string Repeated(const std::string& text, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// The object store the servers keep their archives in when the tests run against one
// (scripts/object-store sets TRAZZLE_BLOB_STORE and its settings), asked with curl's own signer;
// "" for the blob folder.
std::string Setting(const char* name) {
    // An unset variable and an empty one both come back as "", which the callers take as no object
    // store.
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}
std::string ObjectStoreUrl() {
    std::string store = Setting("TRAZZLE_BLOB_STORE");
    if (store.empty())
        return "";
    return Setting("TRAZZLE_S3_ENDPOINT") + "/" + store.substr(5); // path-style
}
// The bucket's URL, and the key prefix the servers keep their archives under, as a query value
// (curl signs the query as it is given: its parameters go in sorted order, encoded).
std::string BucketUrl() {
    // Needs the setting to be there: substr(5) throws on an empty string, so callers first ask
    // ObjectStoreUrl whether there is a store.
    std::string store = Setting("TRAZZLE_BLOB_STORE").substr(5);
    return Setting("TRAZZLE_S3_ENDPOINT") + "/" + store.substr(0, store.find('/'));
}
std::string KeyPrefix() {
    std::string store = Setting("TRAZZLE_BLOB_STORE").substr(5);
    // With a setting of bucket "box" and prefix "pre" the result is "pre/" encoded; with a bare
    // bucket it is empty and the listing covers the whole bucket. The closing slash keeps a
    // neighbour such as "prefix2" out of the listing.
    return store.find('/') == std::string::npos ? ""
                                                : PercentEncode(store.substr(store.find('/') + 1) + "/");
}
std::string CurlToStore(const std::string& arguments) {
    // The arguments go into the shell command as they stand, so callers put their URLs in single
    // quotes. The header declares the body unsigned, which lets curl sign a request without
    // hashing what it sends.
    return RunCommand("curl -s -H 'x-amz-content-sha256: UNSIGNED-PAYLOAD' --aws-sigv4 'aws:amz:" +
                      Setting("TRAZZLE_S3_REGION") + ":s3' --user '" +
                      Setting("TRAZZLE_S3_ACCESS_KEY") + ":" + Setting("TRAZZLE_S3_SECRET_KEY") +
                      "' " + arguments);
}

// Archives in the store (the blob folder outside tmp/), and the uploads in flight in tmp/.
size_t StoredFiles(const std::string& blobDir) {
    if (std::string url = ObjectStoreUrl(); !url.empty()) {
        std::string list =
            CurlToStore("'" + BucketUrl() + "/?list-type=2&max-keys=1000&prefix=" + KeyPrefix() + "'");
        // An error answer holds no keys either and would count as an empty store, and a listing
        // cut off at 1000 keys would count too few. Both are reported instead of passing as a
        // number.
        EXPECT_NE(list.find("<ListBucketResult"), std::string::npos) << list;
        EXPECT_EQ(list.find("<IsTruncated>true"), std::string::npos) << "more than a page";
        size_t keys = 0;
        // Counts the opening tags; going on from at + 1 moves past the tag just found.
        for (size_t at = list.find("<Key>"); at != std::string::npos; at = list.find("<Key>", at + 1))
            ++keys;
        return keys;
    }
    // stoul stops at the newline that wc prints, and throws when the command gave no number at
    // all, for example because it could not run.
    return std::stoul(RunCommand("find '" + blobDir + "' -type f -not -path '*/tmp/*' | wc -l"));
}
size_t TempFiles(const std::string& blobDir) {
    // Counted in the folder even when the archives live in an object store, since an upload's
    // temporary is looked for on the server's own disk in both cases.
    return std::stoul(RunCommand("find '" + blobDir + "/tmp' -type f | wc -l"));
}

// The hex digits of an archive's digest, and whether the store holds its blob.
std::string HexDigest(const std::vector<uint8_t>& archive) {
    uint8_t d[32];
    crypto_hash_sha256(d, archive.data(), archive.size());
    return HexEncode(d, 32);
}
// under: "" for an archive, "pictures/" for a picture (their folder or prefix in the store).
bool Stored(const std::string& blobDir, const std::string& hex, const std::string& under = "") {
    // The first two hex digits name the folder, and the whole digest the file in it: "ab12..."
    // lies at "ab/ab12...", or at "pictures/ab/ab12..." for a picture.
    const std::string path = under + hex.substr(0, 2) + "/" + hex;
    if (std::string url = ObjectStoreUrl(); !url.empty()) {
        // Asks for the headers alone and prints nothing but the status code, so the result can be
        // compared as text.
        std::string status =
            CurlToStore("-o /dev/null -w '%{http_code}' -I '" + url + "/" + path + "'");
        // A status other than these two, such as a refused signature, tells nothing about the
        // blob. The test is failed here, because the false returned would otherwise read as "not
        // stored".
        EXPECT_TRUE(status == "200" || status == "404") << "the object store answered " << status;
        return status == "200";
    }
    return access((blobDir + "/" + path).c_str(), F_OK) == 0;
}

// Makes an archive's rows look a day old, as the sweep wants them.
void AgePastADay(const std::string& hex) {
    // Both the row and its uploads are moved back, since the sweep goes by the last upload as
    // well. 25 hours is an hour past the day's grace. Only the database changes: the file keeps
    // the time it was written.
    Psql("UPDATE blobs SET created = now() - interval '25 hours' WHERE digest = '" + hex +
         "'; UPDATE blob_uploads SET uploaded = now() - interval '25 hours'"
         " WHERE digest = '" +
         hex + "'");
}

// An upload whose header and first ten bytes are sent at once, the rest only when asked.
class HalfSentUpload {
public:
    HalfSentUpload(uint16_t port, const std::string& token, const std::vector<uint8_t>& archive)
        : m_fd(ConnectLoopback(port)) {
        std::string head = "POST /v1/blobs HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token +
                           "\r\nContent-Length: " + std::to_string(archive.size()) + "\r\n\r\n";
        std::string bytes = head + AsString(archive);
        // Ten bytes of body are enough for the server to begin storing, which is what the tests
        // wait for in tmp/. The archive must be longer than that, or there would be no rest to
        // hold back.
        size_t first = head.size() + 10;
        m_rest = bytes.substr(first);
        // A failed connection or a short write leaves this false. The constructor cannot fail a
        // test itself, so a test asserts Started() before it relies on the upload.
        m_started = m_fd >= 0 && write(m_fd, bytes.data(), first) == static_cast<ssize_t>(first);
    }
    HalfSentUpload(const HalfSentUpload&) = delete;
    HalfSentUpload& operator=(const HalfSentUpload&) = delete;
    ~HalfSentUpload() {
        // Closing without Finish leaves the server with an upload cut short, so a test that ends
        // early does not leave the connection open.
        if (m_fd >= 0)
            close(m_fd);
    }
    bool Started() const { return m_started; }
    // Sends the rest; the answer, read to the connection's end or, when toEnd is false, as much
    // as the first read gives ("" when the rest could not be sent).
    std::string Finish(bool toEnd) {
        if (write(m_fd, m_rest.data(), m_rest.size()) != static_cast<ssize_t>(m_rest.size()))
            return "";
        std::string answer;
        char block[4096];
        // With toEnd the loop waits for the server to close the connection. On a connection the
        // server keeps open it would hang, which is why callers pass false unless the server is
        // stopping.
        for (ssize_t n; (n = read(m_fd, block, sizeof block)) > 0;) {
            answer.append(block, static_cast<size_t>(n));
            if (!toEnd)
                break;
        }
        return answer;
    }

private:
    // Owned by the object and closed in the destructor; copying is deleted above, since two owners
    // would close one descriptor twice.
    int m_fd;
    std::string m_rest;
    bool m_started = false;
};

} // namespace

TEST_F(ApiTest, AccountsAndSessions) {
    HttpClient& c = api().Client();
    std::string name = UniqueName("Carol");
    nlohmann::json body = {{"name", name}, {"password", "long enough"}};
    EXPECT_EQ(c.Send("POST", "/v1/accounts", body.dump()).status, 201u);
    // The same name in lower case: account names are compared without regard to case, so this
    // sign-up must collide with the first.
    nlohmann::json other = {{"name", FoldAscii(name)}, {"password", "long enough"}};
    Reply taken = c.Send("POST", "/v1/accounts", other.dump());
    EXPECT_EQ(taken.status, 409u);
    EXPECT_TRUE(taken.Json()["error"].is_string());
    // One fault per body: no JSON, an array, no password, a number as name, a slash, a leading
    // blank, a reserved device name, and a password of seven characters. The passwords of the name
    // cases are good ones, so that the name alone is refused.
    struct Bad {
        std::string body;
    } bad[] = {{"not json"},
               {"[1,2]"},
               {R"({"name": "x"})"},
               {R"({"name": 5, "password": "long enough"})"},
               {R"({"name": "bad/name", "password": "long enough"})"},
               {R"({"name": " lead", "password": "long enough"})"},
               {R"({"name": "con", "password": "long enough"})"},
               {R"({"name": "shortpw", "password": "1234567"})"}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.body);
        EXPECT_EQ(c.Send("POST", "/v1/accounts", b.body).status, 400u);
    }

    Reply session = c.Send("POST", "/v1/sessions", body.dump());
    ASSERT_EQ(session.status, 201u);
    std::string token = session.Json()["token"];
    // The token is 32 bytes in base64url. The optional is read without a check, so a token that
    // does not decode would end badly here instead of failing cleanly in an EXPECT.
    EXPECT_EQ(exchange::Base64UrlDecode(token)->size(), 32u);
    EXPECT_TRUE(session.Json()["expires"].is_string());
    Reply wrong = c.Send("POST", "/v1/sessions",
                         nlohmann::json{{"name", name}, {"password", "not the one"}}.dump());
    Reply unknown =
        c.Send("POST", "/v1/sessions",
               nlohmann::json{{"name", name + "x"}, {"password", "long enough"}}.dump());
    // The wrong password and the unknown name must be told apart by nothing, neither status nor
    // text, or the answers would show which accounts exist.
    EXPECT_EQ(wrong.status, 401u);
    EXPECT_EQ(unknown.status, 401u);
    EXPECT_EQ(wrong.body, unknown.body); // one text for both
    EXPECT_EQ(c.Send("POST", "/v1/sessions", "{").status, 400u);

    // Signing out works once. After it the token is as good as none: the second sign-out and an
    // upload are refused with the same 401 as a request without a token.
    EXPECT_EQ(c.Send("DELETE", "/v1/sessions/current", "", Bearer(token)).status, 204u);
    EXPECT_EQ(c.Send("DELETE", "/v1/sessions/current", "", Bearer(token)).status, 401u);
    EXPECT_EQ(api().Upload(token, SmallArchive("dead token")).status, 401u);
    EXPECT_EQ(c.Send("DELETE", "/v1/sessions/current").status, 401u);
}

TEST_F(ApiTest, WeakPasswordsAreRefusedSayingWhy) {
    HttpClient& c = api().Client();
    std::string name = UniqueName("weak");
    const struct {
        std::string password;
        const char* reason;
    } weak[] = {{"        ", "blanks"}, {"password", "common"}, {FoldAscii(name), "name"}};
    for (const auto& w : weak) {
        SCOPED_TRACE(w.password);
        Reply r = c.Send("POST", "/v1/accounts",
                         nlohmann::json{{"name", name}, {"password", w.password}}.dump());
        EXPECT_EQ(r.status, 400u);
        EXPECT_NE(r.Json()["error"].get<std::string>().find(w.reason), std::string::npos) << r.body;
    }
    // The name itself was fine, and the refusals above have not taken it: with a good password it
    // can still be had.
    EXPECT_EQ(c.Send("POST", "/v1/accounts",
                     nlohmann::json{{"name", name}, {"password", "long enough"}}.dump())
                  .status,
              201u);
}

TEST_F(ApiTest, UnknownAddressesAndMethods) {
    HttpClient& c = api().Client();
    EXPECT_EQ(c.Send("GET", "/v1/nothing").status, 404u);
    EXPECT_EQ(c.Send("GET", "/").status, 404u);
    EXPECT_EQ(c.Send("GET", "/v1/files/a.ozf/nothing").status, 404u);
    // A known address with a method it does not take is 405 and lists the methods it does; an
    // address that is not known at all is 404, as in the lines before.
    Reply r = c.Send("DELETE", "/v1/files/a.ozf");
    EXPECT_EQ(r.status, 405u);
    EXPECT_EQ(r.Header("allow"), "GET, PUT");
    EXPECT_EQ(c.Send("GET", "/v1/accounts").status, 405u);
    EXPECT_EQ(c.Send("PATCH", "/v1/health").status, 405u);
    EXPECT_EQ(c.Send("GET", "/v1/health").status, 200u);
    // A well-formed digest that nobody stored is 404; one that cannot be a digest is 400 without a
    // search.
    EXPECT_EQ(c.Send("GET", "/v1/blobs/sha256:" + std::string(64, '0')).status, 404u);
    EXPECT_EQ(c.Send("GET", "/v1/blobs/sha256:xyz").status, 400u);
    // A limit that is too large is refused, not quietly lowered. In the next line %25%25 decodes
    // to two percent signs, which are no valid cursor.
    EXPECT_EQ(c.Send("GET", "/v1/files?limit=500").status, 400u);
    EXPECT_EQ(c.Send("GET", "/v1/files?after=%25%25").status, 400u);
    // A single header field of 20000 bytes goes past what the server accepts for a request's
    // header.
    EXPECT_EQ(c.Send("GET", "/v1/health", "", {{"X-Padding", std::string(20000, 'p')}}).status,
              431u);
    EXPECT_EQ(c.SendRaw("NOT HTTP AT ALL\r\n\r\n").status, 400u);
}

TEST_F(ApiTest, StoresReadsAndServesAFile) {
    Account a = api().NewAccount("owner");
    std::string name = UniqueName("Red Car") + ".OZF";
    auto archive = SmallArchive(name);
    std::string digest = api().UploadDigest(a.token, archive);
    Reply again = api().Upload(a.token, archive);
    // Uploading the same bytes again is no error: it gives the same digest, and the count below
    // shows that the blobs table still holds a single row.
    EXPECT_EQ(again.status, 201u);
    EXPECT_EQ(again.Json()["digest"], digest); // the same bytes, the same digest
    EXPECT_EQ(again.Json()["size"], archive.size());
    EXPECT_EQ(
        std::stoi(Psql("SELECT count(*) FROM blobs WHERE digest = '" + digest.substr(7) + "'")), 1);

    // Orig claims another person as the uploader. The checks further down show that the stored
    // record names the signed-in account instead.
    auto record = RawRecord({{"FileDataType", "Gorvath_skinfile"},
                             {"AuthorName", "Ann\xe9"}, // Windows-1252
                             {"Description", "A red car"},
                             {"Orig", "someone else"}});
    Reply put = api().Put(a.token, name, digest, record);
    ASSERT_EQ(put.status, 201u) << put.body;
    nlohmann::json file = put.Json();
    // The JSON carries the bare tag, the header the quoted form that HTTP wants, so quotes are
    // added for the comparison.
    EXPECT_EQ(put.Header("etag"), "\"" + file["etag"].get<std::string>() + "\"");
    EXPECT_EQ(file["name"], name);
    EXPECT_EQ(file["kind"], "Gorvath_skinfile");
    // The byte E9 of the Windows-1252 record is listed as the two UTF-8 bytes C3 A9.
    EXPECT_EQ(file["author"], "Ann\xc3\xa9");
    EXPECT_EQ(file["description"], "A red car");
    EXPECT_EQ(file["owner"], a.name);
    EXPECT_EQ(file["size"], archive.size());
    EXPECT_EQ(file["digest"], digest);
    EXPECT_EQ(file["downloads"], 0);

    // Any letter case reaches it; the name keeps its first spelling.
    Reply got = api().Get(FileTarget(FoldAscii(name)));
    ASSERT_EQ(got.status, 200u);
    EXPECT_EQ(got.Json()["name"], name);
    EXPECT_EQ(got.Header("etag"), put.Header("etag"));
    auto stored = exchange::Base64Decode(got.Json()["record"].get<std::string>());
    ASSERT_TRUE(stored);
    exchange::MetaDataRecord kept;
    ASSERT_TRUE(exchange::ParseRawMetaData(stored->data(), stored->size(), kept));
    // The stored record is not the one sent: Orig now holds the account's name, and FileName,
    // which was not sent, holds the file's name. The other values are kept as they came.
    EXPECT_STREQ(kept.Find("Orig")->Text(), a.name.c_str());
    EXPECT_STREQ(kept.Find("FileName")->Text(), name.c_str());
    EXPECT_STREQ(kept.Find("Description")->Text(), "A red car");

    // The archive: whole, counted once; a range, not counted; by digest, cacheable.
    Reply whole = api().Get(FileTarget(name, "/archive"));
    ASSERT_EQ(whole.status, 200u);
    EXPECT_EQ(whole.body, AsString(archive));
    EXPECT_EQ(whole.Header("etag"), "\"" + digest + "\"");
    Reply part = api().Get(FileTarget(name, "/archive"), {{"Range", "bytes=4-9"}});
    EXPECT_EQ(part.status, 206u);
    // A range includes both its ends: bytes 4 to 9 are six bytes, so substr takes a length of 6.
    EXPECT_EQ(part.body, AsString(archive).substr(4, 6));
    EXPECT_EQ(part.Header("content-range"), "bytes 4-9/" + std::to_string(archive.size()));
    // A range that starts past the archive's end cannot be met and is 416, not an empty 206.
    Reply beyond = api().Get(FileTarget(name, "/archive"), {{"Range", "bytes=100000-"}});
    EXPECT_EQ(beyond.status, 416u);
    Reply blob = api().Get("/v1/blobs/" + digest);
    EXPECT_EQ(blob.status, 200u);
    EXPECT_EQ(blob.body, AsString(archive));
    // A digest names one sequence of bytes, so an answer by digest cannot go stale and may be
    // cached for a year. The name's own address has no such promise, since a new version can
    // replace what it serves.
    EXPECT_EQ(blob.Header("cache-control"), "public, max-age=31536000, immutable");
    // The count is written some time after the download, so the test waits for it. Of the whole
    // download, the two ranges and the download by digest, only the first is counted.
    EXPECT_TRUE(WaitFor([&] { return api().Get(FileTarget(name)).Json()["downloads"] == 1; }, 10));
    EXPECT_EQ(api().Get(FileTarget(name)).Json()["downloads"], 1);

    EXPECT_EQ(api().Get(FileTarget(name + "x.ozf")).status, 404u);
    EXPECT_EQ(api().Get(FileTarget(name + "x.ozf", "/archive")).status, 404u);
    EXPECT_EQ(api().Get(FileTarget(name + "x.ozf", "/versions")).status, 404u);
}

TEST_F(ApiTest, PutRefusesBadRequests) {
    Account a = api().NewAccount("putter");
    std::string digest = api().UploadDigest(a.token, SmallArchive("put refusals"));
    auto record = RawRecord({{"FileDataType", "Gorvath_skinfile"}});
    std::string name = UniqueName("refusals") + ".ozf";
    HttpClient& c = api().Client();
    // The token is judged before the body: digest and record are good here, and the answer is
    // still 401.
    EXPECT_EQ(api().Put("", name, digest, record).status, 401u);
    EXPECT_EQ(api().Put("not-a-token", name, digest, record).status, 401u);
    // A digest of the right form that names no stored archive is a fault of the request, so it is
    // 400, not 404; the next line has a digest of the wrong form.
    EXPECT_EQ(api().Put(a.token, name, "sha256:" + std::string(64, '0'), record).status, 400u);
    EXPECT_EQ(api().Put(a.token, name, "sha256:short", record).status, 400u);
    // Three bytes that are valid base64 but no record, so the refusal comes from parsing the
    // record and not from decoding it.
    EXPECT_EQ(api().Put(a.token, name, digest, {1, 2, 3}).status, 400u);
    EXPECT_EQ(c.Send("PUT", FileTarget(name), "{\"record\": 1}", Bearer(a.token)).status, 400u);
    EXPECT_EQ(c.Send("PUT", FileTarget(name), "nope", Bearer(a.token)).status, 400u);
    EXPECT_EQ(c.Send("PUT", FileTarget(name),
                     nlohmann::json{{"record", "!!!"}, {"archive", digest}}.dump(), Bearer(a.token))
                  .status,
              400u);
    // After so many refusals the name must still be free: none of them may leave a file behind.
    EXPECT_EQ(api().Get(FileTarget(name)).status, 404u);
}

TEST_F(ApiTest, NameRulesRefuseHostileNames) {
    Account a = api().NewAccount("names");
    std::string digest = api().UploadDigest(a.token, SmallArchive("names"));
    auto record = RawRecord({{"FileDataType", "Gorvath_skinfile"}});
    // Grouped by what makes them bad: paths that climb or name a folder, drives and roots, a
    // stream suffix, device names whatever their case or extension, characters Windows forbids, a
    // control character, a trailing dot or blank, a wrong extension, and a byte that is not UTF-8.
    const char* hostile[] = {
        "..\\a.ozf",    "sub\\..\\..\\a.ozf",
        "../a.ozf",     "sub/a.ozf",
        "C:\\a.ozf",    "C:a.ozf",
        "\\a.ozf",      "/a.ozf",
        "a.ozf:stream", "...",
        "CON.ozf",      "nul.ozf",
        "COM1.ozf",     "LPT9.ozf",
        "aux.ozf",      "a<b.ozf",
        "a|b.ozf",      "a?b.ozf",
        "a*b.ozf",      "a\"b.ozf",
        "a\x01.ozf",    "a.ozf.",
        "a.ozf ",       "a.txt",
        "\xff.ozf",
    };
    for (const char* name : hostile) {
        SCOPED_TRACE(name);
        // Digest and record are good, so only the name can be the cause. Reading is checked as
        // well: a name that could not be stored is refused with 400, not looked up and answered
        // with 404.
        EXPECT_EQ(api().Put(a.token, name, digest, record).status, 400u);
        EXPECT_EQ(api().Get(FileTarget(name)).status, 400u);
    }
    std::string longest = UniqueName("n");
    // Fills the name up to 124 characters, and ".ozf" makes 128, the longest accepted. The "y" put
    // before it below makes 129 and is refused.
    longest += std::string(124 - longest.size(), 'x') + ".ozf";
    EXPECT_EQ(api().Put(a.token, longest, digest, record).status, 201u);
    EXPECT_EQ(api().Put(a.token, "y" + longest, digest, record).status, 400u);
    // A percent sign followed by letters that are no hex digits cannot be decoded, and an encoded
    // NUL decodes to a character that no name may hold; both are refused before a lookup.
    EXPECT_EQ(api().Get("/v1/files/a%zz.ozf").status, 400u);
    std::string encodedNul = "/v1/files/a%00b.ozf";
    EXPECT_EQ(api().Get(encodedNul).status, 400u);
}

// Names that pass for another file's name: each is refused as that name is, being taken, or
// refused outright for the character it hides; the file keeps the name it was first stored by.
TEST_F(ApiTest, NamesThatImitateAnotherAreRefused) {
    Account owner = api().NewAccount("original");
    Account other = api().NewAccount("imitator");
    for (const Imitation& c : kImitations) {
        SCOPED_TRACE(c.what);
        // A tag for each case keeps the names of one case from colliding with those of another, so
        // that a 403 can only come from the pair under test.
        const std::string tag = UniqueName("-");
        const std::string original = c.original + tag + ".ozf";
        const std::string imitation = c.imitation + tag + ".ozf";
        Reply stored = api().PutNew(owner.token, original, "the original");
        ASSERT_EQ(stored.status, 201u) << stored.body;
        Reply taken = api().PutNew(other.token, imitation, "an imitation");
        // Cases with a refusal text hide a character that no name may hold. They are refused with
        // 400 for the original's owner too, so it is the name and not the ownership that counts.
        if (c.refusal != nullptr) {
            EXPECT_EQ(taken.status, 400u) << taken.body;
            EXPECT_EQ(taken.Json()["error"], c.refusal);
            EXPECT_EQ(api().PutNew(owner.token, imitation, "mine").status, 400u);
            continue;
        }
        EXPECT_EQ(taken.status, 403u) << taken.body;
        EXPECT_EQ(taken.Json()["error"], "Another account owns this file.");
        // Asked to create only, even the owner gets 412: the imitation counts as the existing
        // name, not as a new one.
        EXPECT_EQ(
            api().PutNew(owner.token, imitation, "x", "Gorvath_skinfile", {{"If-None-Match", "*"}})
                .status,
            412u);
        // The imitation reaches the original, which keeps its name.
        Reply replaced = api().PutNew(owner.token, imitation, "replaced");
        // 200 and not 201: the owner's PUT under the imitation made a new version of the original
        // and no second file.
        EXPECT_EQ(replaced.status, 200u) << replaced.body;
        Reply read = api().Get(FileTarget(imitation));
        ASSERT_EQ(read.status, 200u);
        EXPECT_EQ(read.Json()["name"], original);
        EXPECT_EQ(read.Json()["description"], "replaced");
    }

    // Account names take no such character, and say which it is.
    nlohmann::json hidden = {{"name", "Tam\xe2\x80\x8bsin"}, {"password", "a long passphrase"}};
    Reply refused = api().Client().Send("POST", "/v1/accounts", hidden.dump());
    EXPECT_EQ(refused.status, 400u);
    EXPECT_EQ(refused.Json()["error"],
              "The name holds U+200B, a character that is not shown: choose another name.");
    std::string capital = owner.name;
    // toupper is undefined for negative values, so the character goes through unsigned char before
    // it is raised to a capital.
    capital[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capital[0])));
    nlohmann::json upper = {{"name", capital}, {"password", "a long passphrase"}};
    Reply again = api().Client().Send("POST", "/v1/accounts", upper.dump());
    EXPECT_EQ(again.status, 409u);
    EXPECT_EQ(again.Json()["error"], "This account name is taken.");
}

// Rows kept from before names had keys get them when a server starts: of two that now share a
// key both stay, reached by their own names, told once in the log; a new name like them is taken.
TEST_F(ApiTest, NamesKeptFromBeforeKeysGetTheirKeysAtStart) {
    Account owner = api().NewAccount("kept");
    Account other = api().NewAccount("later");
    const std::string tag = UniqueName("-");
    const std::string first = "Legacy" + tag + ".ozf";
    // The literal is split because a hex escape takes in as many hex digits as follow it: without
    // the break, the "e" of "egacy" would become part of the last escape.
    const std::string second = "\xef\xbc\xac" "egacy" + tag + ".ozf"; // fullwidth L
    // Stored under names that do not resemble each other, since the server would refuse the second
    // if it came under its real name. The UPDATE then gives both rows the names that collide.
    ASSERT_EQ(api().PutNew(owner.token, "a" + tag + ".ozf", "first").status, 201u);
    ASSERT_EQ(api().PutNew(owner.token, "b" + tag + ".ozf", "second").status, 201u);
    // As a server before keys left them: the names that collide now, no keys.
    Psql("UPDATE files SET name = '" + first + "', folded = '" + exchange::FoldName(first) +
         "', name_key = NULL WHERE folded = '" + exchange::FoldName("a" + tag + ".ozf") + "';"
         " UPDATE files SET name = '" + second + "', folded = '" + exchange::FoldName(second) +
         "', name_key = NULL WHERE folded = '" + exchange::FoldName("b" + tag + ".ozf") + "'");
    // Psql returns the output with its newline, so counts are compared as text. Two also shows
    // that no row of another test lacks a key.
    ASSERT_EQ(Psql("SELECT count(*) FROM files WHERE name_key IS NULL"), "2\n");

    // Starts a second server beside the suite's own, on the same blob folder and the same
    // database; filling in the keys is part of its start.
    auto start = [this] {
        auto server = std::make_unique<ServerProcess>(s_dir + "/blobs");
        EXPECT_TRUE(server->Start()) << server->Log();
        return server;
    };
    const std::string told = "is the same name as";
    std::unique_ptr<ServerProcess> restarted = start();
    // Ordered by id, so the older row comes first: it owns the key, and the younger is marked as
    // sharing it. Both have a key now.
    EXPECT_EQ(Psql("SELECT name_key IS NOT NULL, key_shared FROM files WHERE folded IN ('" +
                   exchange::FoldName(first) + "', '" + exchange::FoldName(second) +
                   "') ORDER BY id"),
              "t|f\nt|t\n");
    const std::string log = restarted->Log();
    // The log writes the name percent-encoded: the fullwidth letter appears as %EF%BC%AC, so the
    // line stays plain ASCII.
    EXPECT_NE(log.find("names: the file \"%EF%BC%ACegacy" + tag + ".ozf\" " + told + " \"" +
                       first + "\""),
              std::string::npos)
        << log;
    EXPECT_EQ(restarted->Stop(SIGTERM), 0);
    restarted = start();
    // The second start finds no row without a key, so it has nothing to fill in and does not
    // repeat the line.
    EXPECT_EQ(restarted->Log().find(told), std::string::npos) << restarted->Log();
    restarted.reset();

    // Both are read by their own names; a third like them is the first's.
    Reply read = api().Get(FileTarget(second));
    // A name's own spelling wins over the shared key: the second file is found although its key
    // belongs to the first.
    ASSERT_EQ(read.status, 200u);
    EXPECT_EQ(read.Json()["description"], "second");
    EXPECT_EQ(api().Get(FileTarget(first)).Json()["description"], "first");
    const std::string third = "\xef\xbc\xac\xef\xbd\x85gacy" + tag + ".ozf"; // fullwidth L, e
    Reply taken = api().PutNew(other.token, third, "third");
    // This spelling belongs to neither row, so the key decides, and the key is the first file's:
    // another account may not write to it, and a read gives the first file.
    EXPECT_EQ(taken.status, 403u) << taken.body;
    EXPECT_EQ(api().Get(FileTarget(third)).Json()["description"], "first");
}

TEST_F(ApiTest, OwnershipAndConditionalPut) {
    Account owner = api().NewAccount("first");
    Account other = api().NewAccount("second");
    std::string name = UniqueName("owned") + ".ozf";
    // If-None-Match with a star creates and never replaces, so the first PUT succeeds with 201 and
    // its tag becomes the base for the conditions below.
    Reply created =
        api().PutNew(owner.token, name, "one", "Gorvath_skinfile", {{"If-None-Match", "*"}});
    ASSERT_EQ(created.status, 201u) << created.body;
    std::string etag1 = created.Header("etag");

    // Another account may not replace it, with or without conditions.
    EXPECT_EQ(api().PutNew(other.token, name, "theirs").status, 403u);
    EXPECT_EQ(api()
                  .PutNew(other.token, FoldAscii(name) == name ? name : name, "x",
                          "Gorvath_skinfile", {{"If-Match", etag1}})
                  .status,
              403u);
    // The condition is weighed before the ownership: a stranger who asks only to create learns
    // that the name exists (412), while the plain PUT above was refused for its owner (403).
    EXPECT_EQ(
        api().PutNew(other.token, name, "x", "Gorvath_skinfile", {{"If-None-Match", "*"}}).status,
        412u); // the name exists, whoever owns it
    EXPECT_EQ(
        api().PutNew(owner.token, name, "x", "Gorvath_skinfile", {{"If-None-Match", "*"}}).status,
        412u);

    // If-Match replaces only that version.
    Reply replaced =
        api().PutNew(owner.token, name, "two", "Gorvath_skinfile", {{"If-Match", etag1}});
    ASSERT_EQ(replaced.status, 200u) << replaced.body;
    std::string etag2 = replaced.Header("etag");
    // A new version must have a new tag, or the stale If-Match in the next request would still
    // hold and overwrite "two".
    EXPECT_NE(etag2, etag1);
    EXPECT_EQ(
        api().PutNew(owner.token, name, "stale", "Gorvath_skinfile", {{"If-Match", etag1}}).status,
        412u);
    // If-Match on a name that does not exist has nothing to match, so it is 412; it must not
    // create the file.
    EXPECT_EQ(api()
                  .PutNew(owner.token, UniqueName("absent") + ".ozf", "x", "Gorvath_skinfile",
                          {{"If-Match", etag1}})
                  .status,
              412u);
    // Without a condition the owner replaces whatever is there.
    Reply plain = api().PutNew(owner.token, name, "three");
    EXPECT_EQ(plain.status, 200u);
    EXPECT_EQ(api().Get(FileTarget(name)).Json()["description"], "three");

    // Every version is kept, newest first.
    Reply versions = api().Get(FileTarget(name, "/versions"));
    ASSERT_EQ(versions.status, 200u);
    auto list = versions.Json()["versions"];
    ASSERT_EQ(list.size(), 3u);
    // The list is newest first, so it runs three, two, one. The refused PUTs in between have no
    // entry, and the row count below shows the same in the database.
    EXPECT_EQ("\"" + list[0]["etag"].get<std::string>() + "\"", plain.Header("etag"));
    EXPECT_EQ("\"" + list[1]["etag"].get<std::string>() + "\"", etag2);
    EXPECT_EQ("\"" + list[2]["etag"].get<std::string>() + "\"", etag1);
    EXPECT_EQ(Psql("SELECT count(*) FROM file_versions v JOIN files f ON f.id = v.file_id"
                   " WHERE f.folded = '" +
                   FoldAscii(name) + "'"),
              "3\n");
}

TEST_F(ApiTest, TwoAccountsRacingToCreateOneNameHaveOneWinnerEveryTime) {
    Account a = api().NewAccount("racer");
    Account b = api().NewAccount("racer");
    auto record = RawRecord({{"FileDataType", "Gorvath_skinfile"}});
    // Both archives are uploaded before the race, so that the two PUTs are all that runs side by
    // side.
    std::string digestA = api().UploadDigest(a.token, SmallArchive("race a"));
    std::string digestB = api().UploadDigest(b.token, SmallArchive("race b"));
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::string name = UniqueName("race") + ".ozf";
        Headers conditions;
        // Odd rounds send the condition and even ones do not, which changes what the loser is
        // told: 412 because the name exists, or 403 because the winner owns it.
        if (round % 2 == 1)
            conditions.emplace_back("If-None-Match", "*");
        // Holds both threads until the second arrives, so the requests leave as close together as
        // can be had; without it the first thread would often be done before the other started.
        std::latch start(2);
        unsigned statusA = 0, statusB = 0;
        std::thread ta([&] {
            start.arrive_and_wait();
            statusA = api().Put(a.token, name, digestA, record, conditions).status;
        });
        std::thread tb([&] {
            start.arrive_and_wait();
            statusB = api().Put(b.token, name, digestB, record, conditions).status;
        });
        // The statuses are plain variables written by the threads, so they may be read only after
        // both joins.
        ta.join();
        tb.join();
        unsigned loser = round % 2 == 1 ? 412u : 403u;
        EXPECT_TRUE((statusA == 201u && statusB == loser) || (statusA == loser && statusB == 201u))
            << statusA << " " << statusB;
        Reply got = api().Get(FileTarget(name));
        // The file must belong to the account that was told 201, not merely to one of the two.
        EXPECT_EQ(got.Json()["owner"], statusA == 201u ? a.name : b.name);
    }
}

TEST_F(ApiTest, PagingWalksEveryFileOnceWhileFilesArrive) {
    Account a = api().NewAccount("pager");
    std::string prefix = UniqueName("page");
    std::set<std::string> original;
    for (int i = 0; i < 25; ++i) {
        // Numbers 100, 104 up to 196 leave gaps of four for files that come later, and three
        // digits each make the order of the text the order of the numbers. The extension's case
        // alternates, so the paging order has to ignore case.
        std::string name = prefix + "-" + std::to_string(100 + i * 4) + (i % 2 ? ".OZF" : ".ozf");
        ASSERT_EQ(api().PutNew(a.token, name).status, 201u);
        original.insert(name);
    }
    std::vector<std::string> seen;
    std::string after;
    int inserted = 0;
    // Seven pages of four hold the 25 originals. The bound of 20 only ends the test if a cursor
    // should never run out.
    for (int page = 0; page < 20; ++page) {
        std::string target =
            "/v1/files?limit=4&q=" + Encoded(prefix) + (after.empty() ? "" : "&after=" + after);
        Reply r = api().Get(target);
        // Every page must succeed while files are being added, including the first, which has no
        // cursor.
        ASSERT_EQ(r.status, 200u) << r.body;
        nlohmann::json answer = r.Json();
        for (const auto& f : answer["files"])
            seen.push_back(f["name"]);
        // New files on either side of the cursor, and between the ones still to come.
        for (int k = 0; k < 2; ++k) {
            std::string name = prefix + "-" + std::to_string(100 + inserted * 4 + 1) + ".ozf";
            // New names are 101, 105, 109 and so on, each of them between two neighbouring
            // originals, so the listing changes within the range being walked.
            ASSERT_EQ(api().PutNew(a.token, name).status, 201u);
            ++inserted;
        }
        if (answer["next"].is_null())
            break;
        after = answer["next"];
    }
    std::set<std::string> unique(seen.begin(), seen.end());
    // A set drops repeats: if it is smaller than the list, some file was given on two pages.
    EXPECT_EQ(unique.size(), seen.size()) << "a file came twice";
    // Only files that were there from the beginning must all appear. Whether a later one does
    // depends on where the cursor stood when it came, so those are not demanded.
    for (const std::string& name : original)
        EXPECT_EQ(unique.count(name), 1u) << name;
    std::vector<std::string> folded;
    for (const auto& n : seen)
        folded.push_back(FoldAscii(n));
    // Folded before comparing, since ".OZF" sorts before ".ozf" byte by byte and would make a
    // right order look wrong.
    EXPECT_TRUE(std::is_sorted(folded.begin(), folded.end()));
}

TEST_F(ApiTest, ListsFilterByKindAndText) {
    Account a = api().NewAccount("lister");
    std::string tag = UniqueName("Needle");
    // The tag stands in the name of this file and in the descriptions of the two others, so one
    // search has to look in both places.
    ASSERT_EQ(api().PutNew(a.token, tag + "-a.ozf", "plain", "Gorvath_skinfile").status, 201u);
    ASSERT_EQ(api()
                  .PutNew(a.token, UniqueName("other") + ".ozf", "has " + tag + " inside",
                          "Gorvath_logofile")
                  .status,
              201u);
    ASSERT_EQ(
        api()
            .PutNew(a.token, UniqueName("pattern") + ".ozf", "100% _x_ " + tag, "Gorvath_logofile")
            .status,
        201u);
    // Returns the number of files on the first page only; the tag is unique to this run, so a page
    // holds all of them.
    auto count = [&](const std::string& query) {
        Reply r = api().Get("/v1/files?" + query);
        EXPECT_EQ(r.status, 200u) << r.body;
        return r.Json()["files"].size();
    };
    std::string lower = FoldAscii(tag);
    // The tag was stored with a capital and is asked for in lower case: three hits mean that the
    // search ignores case, and the next line shows the same for the kind.
    EXPECT_EQ(count("q=" + Encoded(lower)), 3u);
    EXPECT_EQ(count("q=" + Encoded(lower) + "&kind=gorvath_LOGOFILE"), 2u);
    EXPECT_EQ(count("q=" + Encoded(lower) + "&kind=Gorvath_skinfile"), 1u);
    // Percent and underscore are SQL's pattern characters. This text is found as it stands; if the
    // next two were taken as patterns they would match "100% _x_" too, so they must find nothing.
    EXPECT_EQ(count("q=" + Encoded("100% _x_ " + tag)), 1u); // no pattern characters
    EXPECT_EQ(count("q=" + Encoded("1%0 _x_ " + tag)), 0u);
    EXPECT_EQ(count("q=" + Encoded("100_ %x% " + tag)), 0u);
    EXPECT_EQ(count("q=" + Encoded(lower) + "&limit=1"), 1u);
}

// The search text matches the account that uploaded a file as well, ignoring case.
TEST_F(ApiTest, ListsFindTheFilesOfAnUploader) {
    Account uploader = api().NewAccount("Sender");
    Account other = api().NewAccount("lister");
    ASSERT_EQ(api().PutNew(uploader.token, UniqueName("one") + ".ozf", "plain").status, 201u);
    ASSERT_EQ(api().PutNew(uploader.token, UniqueName("two") + ".ozf", "plain").status, 201u);
    ASSERT_EQ(api().PutNew(other.token, UniqueName("three") + ".ozf", "plain").status, 201u);
    auto owners = [&](const std::string& text) {
        Reply r = api().Get("/v1/files?q=" + Encoded(text));
        EXPECT_EQ(r.status, 200u) << r.body;
        std::vector<std::string> found;
        const nlohmann::json answer = r.Json();
        for (const auto& file : answer["files"])
            found.push_back(file.value("owner", ""));
        return found;
    };
    // Both files are found by the account's name alone: it stands neither in their names nor in
    // their descriptions. The exact list also shows that no other account's file slipped in.
    EXPECT_EQ(owners(uploader.name), (std::vector<std::string>{uploader.name, uploader.name}));
    EXPECT_EQ(owners(FoldAscii(uploader.name)).size(), 2u);
    EXPECT_EQ(owners(other.name), std::vector<std::string>{other.name});
}

TEST_F(ApiTest, ArchivesThatAreNotValidAreRefusedAndNothingIsStored) {
    Account a = api().NewAccount("uploader");
    std::string blobDir = s_dir + "/blobs";
    auto good = SmallArchive("valid archive");
    std::string gz = GzipOf("pixels");
    // From the top: an empty body, bytes that are no archive, an archive without members, members
    // with paths that climb out or name a drive, a reserved name, a forbidden character, and a
    // good archive cut by one byte and by half.
    std::vector<std::vector<uint8_t>> refused = {
        {},
        {'n', 'o', 't'},
        ArchiveOf({}),
        ArchiveOf({{"..\\evil.dll", "x"}}),
        ArchiveOf({{"C:\\evil.dll", "x"}}),
        ArchiveOf({{"sub/../../evil.dll", "x"}}),
        ArchiveOf({{"con", "x"}}),
        ArchiveOf({{"what?.txt", "x"}}),
        std::vector<uint8_t>(good.begin(), good.end() - 1),
        std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2),
    };
    std::vector<uint8_t> corrupt = good;
    // XOR with a value other than zero changes the byte whatever it was, so the copy is sure to
    // differ from the good archive while keeping its length.
    corrupt[corrupt.size() / 2] ^= 0x55;
    refused.push_back(corrupt);
    // The suite's server already holds archives of other tests, so the counts are compared with
    // what they were and not with zero.
    std::string blobsBefore = Psql("SELECT count(*) FROM blobs");
    size_t filesBefore = StoredFiles(blobDir);
    for (size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(i);
        Reply r = api().Upload(a.token, refused[i]);
        // Each must be turned away as an invalid archive, with a text that says so, not as a
        // malformed request.
        EXPECT_EQ(r.status, 422u) << r.body;
        EXPECT_TRUE(r.Json()["error"].is_string());
    }
    EXPECT_EQ(Psql("SELECT count(*) FROM blobs"), blobsBefore);
    EXPECT_EQ(StoredFiles(blobDir), filesBefore);
    // A refused upload was written to tmp/ first; nothing may be left there once the answer is
    // out.
    EXPECT_EQ(TempFiles(blobDir), 0u);
    // The same good archive without a token is 401, so the 422 answers above were given to an
    // upload that was allowed.
    EXPECT_EQ(api().Upload("", good).status, 401u);
}

TEST_F(ApiTest, BodiesPastTheirLimitAreRefusedBeforeTheyAreRead) {
    Account a = api().NewAccount("big");
    // Only the header is sent: the answer comes without the body.
    Reply big = api().Client().SendRaw("POST /v1/blobs HTTP/1.1\r\nHost: x\r\nAuthorization: "
                                       "Bearer " +
                                       a.token + "\r\nContent-Length: 2000000\r\n\r\n");
    // 2000000 bytes are announced against the suite's archive limit of 1M, so the length alone
    // decides.
    EXPECT_EQ(big.status, 413u);
    Reply put = api().Client().SendRaw("PUT " + FileTarget("a.ozf") +
                                       " HTTP/1.1\r\nHost: x\r\nContent-Length: 7000000\r\n\r\n");
    // Sent without a token and still 413: the size is judged before the sign-in. The next test
    // announces 6000000 for a record and gets 401, so the limit lies between the two.
    EXPECT_EQ(put.status, 413u);
    // A chunked body is stopped once it passes the limit.
    std::string chunk(600000, 'x');
    char size[32];
    // A chunk's length is written in hexadecimal: 600000 becomes 927c0.
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    std::string chunked = "POST /v1/blobs HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + a.token +
                          "\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Two chunks of 600000 and the empty one that ends the body. The first alone is within the
    // limit; the second brings the sum to 1200000, so the server has to count across chunks, as no
    // length is announced.
    chunked += size + chunk + "\r\n" + size + chunk + "\r\n0\r\n\r\n";
    EXPECT_EQ(api().Client().SendRaw(chunked).status, 413u);
    EXPECT_EQ(TempFiles(s_dir + "/blobs"), 0u);
}

namespace {

// Sends n requests at once (send makes one and gives its answer); how many got status.
template <class Send> unsigned AnsweredAtOnce(int n, unsigned status, Send send) {
    // The threads use the caller's send and this function's counter by reference; that holds
    // because all of them are joined before the function returns.
    std::vector<std::thread> senders;
    std::atomic<unsigned> answered{0};
    for (int i = 0; i < n; ++i) {
        senders.emplace_back([&] {
            if (send().status == status)
                ++answered;
        });
    }
    for (std::thread& t : senders)
        t.join();
    return answered.load();
}

} // namespace

TEST_F(ApiTest, NoBodyIsReadForARequestWhoseTokenDoesNotHold) {
    // Only the headers are sent: each answer comes at once, without the body.
    struct Case {
        const char* what;
        std::string request;
    };
    const Case cases[] = {
        {"a record without a token", "PUT " + FileTarget("x.ozf") +
                                         " HTTP/1.1\r\nHost: x\r\nContent-Length: 6000000\r\n\r\n"},
        {"an archive with a wrong token",
         "POST /v1/blobs HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer wrong\r\n"
         "Content-Length: 1000000\r\n\r\n"},
        {"a chunked archive without a token",
         "POST /v1/blobs HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"},
        {"a sign-out with a malformed token",
         "DELETE /v1/sessions/current HTTP/1.1\r\nHost: x\r\nAuthorization: Basic eDp5\r\n"
         "Content-Length: 60000\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reply reply = api().Client().SendRaw(c.request);
        // The answer must say how to sign in and close the connection, since the announced body
        // was never sent and the server could not tell it from a next request.
        EXPECT_EQ(reply.status, 401u);
        EXPECT_EQ(reply.Header("www-authenticate"), "Bearer");
        EXPECT_EQ(reply.Header("connection"), "close");
    }
    EXPECT_EQ(TempFiles(s_dir + "/blobs"), 0u);

    // Many such records at once, their bodies sent in full: the server keeps none of them.
    const uint64_t before = ResidentBytes(s_server->Pid());
    ASSERT_GT(before, 0u);
    const std::string body(3 * 1024 * 1024, 'z'); // all of it drained after the answer
    // Forty bodies of 3 MiB are 120 MiB. Sent in full, they would show in the server's memory if
    // it kept them while answering.
    EXPECT_EQ(AnsweredAtOnce(40, 401,
                             [&] {
                                 return api().Client().SendRaw(
                                     "PUT " + FileTarget("x.ozf") +
                                     " HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                     std::to_string(body.size()) + "\r\n\r\n" + body);
                             }),
              40u);
    const uint64_t after = ResidentBytes(s_server->Pid());
    std::printf("resident before %.1f MiB, after 40 refused 3 MiB bodies %.1f MiB\n",
                before / 1048576.0, after / 1048576.0);
    // A quarter of those 120 MiB or so is left for buffers and the allocator; keeping the bodies
    // would go far past it.
    EXPECT_LT(after, before + 32 * 1024 * 1024);
}

TEST_F(ApiTest, DeeplyNestedBodiesAreRefusedWithoutBeingBuilt) {
    Account a = api().NewAccount("deep");
    // 60000 opening brackets that are never closed. A parser that goes one call deeper for each
    // would use up its stack long before the end.
    EXPECT_EQ(api().Client().Send("POST", "/v1/sessions", std::string(60000, '[')).status, 400u);
    EXPECT_EQ(api().Client().Send("POST", "/v1/sessions",
                                  "{\"name\": [[[[[[[[[[[[[[[[[[\"x\"]]]]]]]]]]]]]]]]]]}")
                  .status,
              400u);
    // Eight records of 4 MiB of '[' at once: each costs one pass, none is kept.
    const uint64_t before = ResidentBytes(s_server->Pid());
    ASSERT_GT(before, 0u);
    const std::string deep(4 * 1024 * 1024, '[');
    // 4 MiB is under the size limit for a record, so the answer is 400 from looking at the text
    // and not 413. A tree built from 4194304 nested arrays would take many times the size of the
    // body.
    EXPECT_EQ(AnsweredAtOnce(8, 400,
                             [&] {
                                 return api().Client().Send("PUT", FileTarget("deep.ozf"), deep,
                                                            Bearer(a.token));
                             }),
              8u);
    const uint64_t after = ResidentBytes(s_server->Pid());
    std::printf("resident before %.1f MiB, after 8 bodies of 4 MiB of '[' %.1f MiB\n",
                before / 1048576.0, after / 1048576.0);
    // The bodies themselves (32 MiB) may still be held while the answers go out; no more.
    EXPECT_LT(after, before + 48 * 1024 * 1024);
}

TEST_F(ApiTest, FramingsAProxyMightReadOtherwiseAreRefusedAndTheConnectionClosed) {
    // Each request carries a second one in what would be its body; neither may be answered as
    // a request of its own.
    const std::string smuggled = "GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n";
    // Used as the Content-Length, it would make the second request exactly the body of the first,
    // so a server and a proxy that read the framing differently would disagree on where the next
    // request begins.
    const std::string length = std::to_string(smuggled.size());
    struct Case {
        const char* fields;
        unsigned status;
    };
    const std::string cl = "Content-Length: " + length + "\r\n";
    // Codings other than a single chunked are not implemented, hence 501. Even with chunked last
    // or first in a list, or in a second field, the message is refused and not read on a guess.
    const Case cases[] = {
        {"Transfer-Encoding: xchunked\r\n", 501},
        {"Transfer-Encoding: gzip\r\n", 501},
        {"Transfer-Encoding: identity\r\n", 501},
        {"Transfer-Encoding: chunked, gzip\r\n", 501},
        {"Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", 501},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        Reply reply = api().Client().SendRaw("POST /v1/sessions HTTP/1.1\r\nHost: x\r\n" +
                                             std::string(c.fields) + "\r\n" + smuggled);
        EXPECT_EQ(reply.status, c.status);
        // Closing matters as much as the status: on a connection kept open the bytes that follow
        // would be read as the next request.
        EXPECT_EQ(reply.Header("connection"), "close");
    }
    Reply twice = api().Client().SendRaw("POST /v1/sessions HTTP/1.1\r\nHost: x\r\n" + cl + cl +
                                         "\r\n" + smuggled);
    // The two lengths are equal, and the request is refused all the same: a repeated
    // Content-Length is not accepted even when its values agree.
    EXPECT_EQ(twice.status, 400u);
    EXPECT_EQ(twice.Header("connection"), "close");
    // One chunked body is read as before.
    std::string body = "{\"name\": \"x\"}";
    char size[16];
    // The body has 13 characters, so the chunk's length is "d".
    std::snprintf(size, sizeof size, "%zx", body.size());
    Reply chunked = api().Client().SendRaw(
        "POST /v1/sessions HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: Chunked \r\n\r\n" +
        std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n");
    EXPECT_EQ(chunked.status, 400u); // read whole: a sign-in without a password
    // The complaint about the password can only come from having read and parsed the chunked body.
    // It also shows that the coding's name is accepted with a capital and a blank after it.
    EXPECT_NE(chunked.body.find("password"), std::string::npos) << chunked.body;
}

TEST_F(ApiTest, ListedTextsAndListAnswersAreBounded) {
    Account a = api().NewAccount("lister");
    struct Case {
        const char* key;
        std::string value;
        unsigned status;
    };
    // Cases come in pairs, at the limit and one past it, so that a limit moved by one is noticed.
    const Case cases[] = {
        {"AuthorName", std::string(256, 'a'), 201},
        {"AuthorName", std::string(257, 'a'), 400},
        {"Description", std::string(4096, 'd'), 201},
        {"Description", std::string(4097, 'd'), 400},
        // Windows-1252 bytes past 0x7F count as the UTF-8 they are listed as: two bytes each.
        {"Description", std::string(2048, '\xe9'), 201},
        {"Description", std::string(2049, '\xe9'), 400},
        {"FileDataType", std::string(128, 'k'), 201},
        {"FileDataType", std::string(129, 'k'), 400},
        // What a version changes, at most the wizard's 200 characters of its text, however
        // many bytes they take: Windows-1252, two-byte and four-byte UTF-8 alike.
        {"Changes", std::string(200, 'c'), 201},
        {"Changes", std::string(201, 'c'), 400},
        {"Changes", std::string(200, '\xe9'), 201},
        {"Changes", std::string(201, '\xe9'), 400},
        {"Changes", Repeated("\xc3\xa9", 200), 201},
        {"Changes", Repeated("\xc3\xa9", 201), 400},
        {"Changes", Repeated("\xf0\x9f\x8e\xa8", 200), 201},
        {"Changes", Repeated("\xf0\x9f\x8e\xa8", 201), 400},
    };
    int n = 0;
    // Every case stores a file of its own, so the good ones do not become versions of each other.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " of " + std::to_string(c.value.size()) + " bytes");
        std::string name = UniqueName("bounded" + std::to_string(n++)) + ".ozf";
        std::vector<std::pair<std::string, std::string>> values = {
            {"FileDataType", "Gorvath_skinfile"}, {"AuthorName", "Tester"}, {"Description", "x"}};
        bool set = false;
        // A key that the base record already has gets the case's value in place; any other, such
        // as Changes, is appended. The record thus holds each key once, and only the value under
        // test is unusual.
        for (auto& [key, value] : values)
            if (key == c.key) {
                value = c.value;
                set = true;
            }
        if (!set)
            values.emplace_back(c.key, c.value);
        std::string digest = api().UploadDigest(a.token, SmallArchive(name));
        Reply put = api().Put(a.token, name, digest, RawRecord(values));
        EXPECT_EQ(put.status, c.status) << put.body;
        if (c.status == 400) {
            // The refusal has to name the field, or the sender could not tell which of the texts
            // is too long.
            EXPECT_NE(put.Json().value("error", "").find(c.key), std::string::npos) << put.body;
        }
    }

    // One list answer holds at most its bytes' worth; the rest follows at its cursor.
    ServerProcess small(s_dir + "/blobs", {"--max-list-size", "4K"});
    ASSERT_TRUE(small.Start()) << small.Log();
    // The account was made through the suite's server, yet its token holds here: the sessions are
    // in the database that both servers use.
    Api k(small.Port());
    const std::string tag = UniqueName("longlist");
    // Six descriptions of 1500 characters are 9000 bytes, more than twice the 4K that one answer
    // may hold.
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(k.PutNew(a.token, tag + std::to_string(i) + ".ozf", std::string(1500, 'w')).status,
                  201u);
    std::vector<std::string> seen;
    std::string target = "/v1/files?q=" + tag;
    int pages = 0;
    while (true) {
        Reply page = k.Get(target);
        ASSERT_EQ(page.status, 200u) << page.body;
        // The bound is checked as files are added, so an answer may run over it by the last one;
        // 2048 bytes cover one file of this size with its other fields.
        EXPECT_LT(page.body.size(), 4096u + 2048u) << "at most one file past the bound";
        const nlohmann::json answer = page.Json();
        for (const auto& file : answer["files"])
            seen.push_back(file.value("name", ""));
        ++pages;
        if (answer["next"].is_null())
            break;
        target = "/v1/files?q=" + tag + "&after=" + Encoded(answer["next"].get<std::string>());
        // Ends the loop if the cursor should stop moving; six files cannot need ten pages.
        ASSERT_LT(pages, 10);
    }
    EXPECT_GE(pages, 3);
    // Six in all: cutting the pages by bytes has neither dropped nor repeated a file at the seams.
    EXPECT_EQ(seen.size(), 6u);
}

TEST_F(ApiTest, OutOfDescriptorsTheServerPausesInsteadOfSpinning) {
    ServerProcess server(s_dir + "/blobs", {"--workers", "2"});
    ASSERT_TRUE(server.Start()) << server.Log();
    const int open = OpenDescriptors(server.Pid());
    ASSERT_GT(open, 0);
    // Counted after the start, so the server keeps what it has open and can take only eight more.
    // The soft and the hard limit are set alike, so it cannot raise the limit again.
    rlimit limit = {static_cast<rlim_t>(open + 8), static_cast<rlim_t>(open + 8)};
    ASSERT_EQ(prlimit(server.Pid(), RLIMIT_NOFILE, &limit, nullptr), 0);

    // Far more connections than it may hold, kept open for three seconds.
    std::vector<int> sockets;
    // Connecting succeeds even when the server cannot accept: the kernel completes the connection
    // and leaves it in the queue. That queue stays readable, which is what would make a naive
    // accept loop spin.
    for (int i = 0; i < 64; ++i) {
        int fd = ConnectLoopback(server.Port());
        if (fd >= 0)
            sockets.push_back(fd);
    }
    // CPU time and not elapsed time: a loop retrying without a pause would use most of the three
    // seconds, and one that waits uses almost none.
    const double before = CpuSeconds(server.Pid());
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double used = CpuSeconds(server.Pid()) - before;
    // Frees the server's descriptors as well, since it sees its ends of the connections close.
    for (int fd : sockets)
        close(fd);
    size_t lines = 0;
    std::string log = server.Log();
    for (size_t at = log.find("error: accept:"); at != std::string::npos;
         at = log.find("error: accept:", at + 1))
        ++lines;
    std::printf("out of descriptors for 3 s: %.2f s of CPU, %zu log lines\n", used, lines);
    // At least one line says that accepting failed, and at most five in three seconds show that it
    // waits between attempts instead of writing one for each.
    EXPECT_LT(used, 0.5);
    EXPECT_GE(lines, 1u);
    EXPECT_LE(lines, 5u);
    // Once the connections go, it serves again.
    EXPECT_TRUE(WaitFor([&] { return Api(server.Port()).Get("/v1/health").status == 200; }, 10));
}

TEST_F(ApiTest, AFileAskedForWithItsTagIsNotSentAgain) {
    Account a = api().NewAccount("tagged");
    std::string name = UniqueName("tagged") + ".ozf";
    ASSERT_EQ(api().PutNew(a.token, name).status, 201u);
    Reply first = api().Get(FileTarget(name));
    ASSERT_EQ(first.status, 200u);
    const std::string tag = first.Header("etag");
    ASSERT_FALSE(tag.empty());
    struct Case {
        std::string ifNoneMatch;
        unsigned status;
    };
    // The tag itself, its weak form and a list that contains it all match, since If-None-Match
    // compares weakly. A foreign tag, or none, gets the file in full.
    const Case cases[] = {
        {tag, 304}, {"W/" + tag, 304}, {"\"other\", " + tag, 304}, {"\"other\"", 200}, {"", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ifNoneMatch);
        Headers headers;
        if (!c.ifNoneMatch.empty())
            headers.emplace_back("If-None-Match", c.ifNoneMatch);
        Reply again = api().Get(FileTarget(name), headers);
        EXPECT_EQ(again.status, c.status);
        // The tag comes with the 304 too, so a client can go on using it without fetching the
        // file.
        EXPECT_EQ(again.Header("etag"), tag);
        if (c.status == 304) {
            EXPECT_TRUE(again.body.empty());
        }
    }
    // A new version has a new tag: the old one no longer matches.
    ASSERT_EQ(api().PutNew(a.token, name, "second", "Gorvath_skinfile", {{"If-Match", tag}}).status,
              200u);
    EXPECT_EQ(api().Get(FileTarget(name), {{"If-None-Match", tag}}).status, 200u);
}

TEST_F(ApiTest, OneClientsDownloadsOfAFileCountOnce) {
    Account a = api().NewAccount("counted");
    std::string name = UniqueName("counted") + ".ozf";
    ASSERT_EQ(api().PutNew(a.token, name).status, 201u);
    // Five downloads from one address count as one.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(api().Get(FileTarget(name, "/archive")).status, 200u);
    // Another client, through the trusted proxy; and one more of the same /64.
    ASSERT_EQ(api().Get(FileTarget(name, "/archive"), {{"X-Forwarded-For", "2001:db8:5:6::1"}})
                  .status,
              200u);
    ASSERT_EQ(api().Get(FileTarget(name, "/archive"), {{"X-Forwarded-For", "2001:db8:5:6::2"}})
                  .status,
              200u);
    // Two: one for the loopback client and one for the two IPv6 addresses, which count as a single
    // client because they share their /64.
    EXPECT_TRUE(WaitFor([&] { return api().Get(FileTarget(name)).Json()["downloads"] == 2; }, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // a flush more: nothing else
    EXPECT_EQ(api().Get(FileTarget(name)).Json()["downloads"], 2);
}

TEST_F(ApiTest, NoPasswordOrTokenInAnyTableOrLogLine) {
    Account a = api().NewAccount("secretive");
    std::string name = UniqueName("secret-file") + ".ozf";
    ASSERT_EQ(api().PutNew(a.token, name, "description of a secret").status, 201u);
    // Puts the password where a request line would carry it into the log, to show that the query
    // is not logged. The failed sign-in after it sends a password that contains the real one.
    api().Client().Send("GET", "/v1/files?q=" + Encoded(a.password));
    api().Client().Send("POST", "/v1/sessions",
                        nlohmann::json{{"name", a.name}, {"password", a.password + "x"}}.dump());
    int status = 0;
    std::string dump =
        RunCommand("/usr/lib/postgresql/15/bin/pg_dump '" + DatabaseUrl() + "'", &status);
    ASSERT_EQ(status, 0);
    // Guards the searches that follow: an empty or wrong dump would hold no password either, and
    // the test would pass without having looked at anything.
    ASSERT_NE(dump.find(a.name), std::string::npos); // the dump holds the data
    EXPECT_EQ(dump.find(a.password), std::string::npos);
    EXPECT_EQ(dump.find(a.token), std::string::npos);
    std::string log = s_server->Log();
    // The same guard for the log: the PUT's line has to be there before the absence of secrets
    // means something.
    ASSERT_NE(log.find("PUT " + FileTarget(name) + " 201"), std::string::npos) << log;
    EXPECT_EQ(log.find(a.password), std::string::npos);
    EXPECT_EQ(log.find(a.token), std::string::npos);
    EXPECT_EQ(log.find("description of a secret"), std::string::npos);
    EXPECT_EQ(log.find(exchange::Base64Encode(reinterpret_cast<const uint8_t*>("Tester"), 6)),
              std::string::npos);
}

TEST_F(ApiTest, SignInLimitLocksOneAddressOutOfOneName) {
    Account victim = api().NewAccount("victim");
    HttpClient& c = api().Client();
    auto from = [](const std::string& address) { return Headers{{"X-Forwarded-For", address}}; };
    std::string wrong = nlohmann::json{{"name", victim.name}, {"password", "wrong wrong"}}.dump();
    // Five failures are allowed and answered as wrong passwords; the sixth attempt is refused
    // before its password matters.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c.Send("POST", "/v1/sessions", wrong, from("203.0.113.7")).status, 401u);
    Reply locked = c.Send("POST", "/v1/sessions", Login(victim), from("203.0.113.7"));
    EXPECT_EQ(locked.status, 429u); // also for the right password
    int retry = std::stoi(locked.Header("retry-after"));
    // The wait is close to the full 15 minutes, as the failures were only just made; the minute
    // below leaves room for a slow run.
    EXPECT_GT(retry, 14 * 60);
    EXPECT_LE(retry, 15 * 60);
    // Another address still signs in to that account; the locked one may try other names.
    EXPECT_EQ(c.Send("POST", "/v1/sessions", Login(victim), from("203.0.113.8")).status, 201u);
    EXPECT_EQ(c.Send("POST", "/v1/sessions", Login(victim)).status, 201u);
    Account other = api().NewAccount("bystander");
    EXPECT_EQ(c.Send("POST", "/v1/sessions", Login(other), from("203.0.113.7")).status, 201u);
    // A name that does not exist is limited alike.
    std::string ghost =
        nlohmann::json{{"name", UniqueName("ghost")}, {"password", "wrong wrong"}}.dump();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c.Send("POST", "/v1/sessions", ghost, from("203.0.113.9")).status, 401u);
    // An unknown name is locked after five failures like a real one, so the lock does not show
    // which names exist.
    EXPECT_EQ(c.Send("POST", "/v1/sessions", ghost, from("203.0.113.9")).status, 429u);

    // More than 50 failures from one address, whatever the names: every sign-in refused.
    std::vector<std::thread> threads;
    std::atomic<int> failures{0}, refused{0};
    // Six threads with nine attempts each are 54. Each attempt uses a name of its own (0 to 8, 10
    // to 18, up to 50 to 58), so the limit per name stays out of it and only the one per address
    // can act.
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 9; ++i) {
                std::string body = nlohmann::json{
                    {"name", "spray" + std::to_string(t * 10 + i)},
                    {"password",
                     "wrong wrong"}}.dump();
                unsigned status = c.Send("POST", "/v1/sessions", body, from("198.51.100.1")).status;
                // The comparison adds 1 or 0, so every answer is counted without a branch; a
                // status other than these two would make the sums below come out short.
                failures += status == 401;
                refused += status == 429;
            }
        });
    for (auto& t : threads)
        t.join();
    // The exact numbers hold although the attempts run side by side: a count that lost updates
    // would let more than 51 through.
    EXPECT_EQ(failures, 51); // the 51st failure is more than 50
    EXPECT_EQ(refused, 3);
    // The right password of an untouched account does not help from that address, while from a
    // neighbouring one it does.
    EXPECT_EQ(c.Send("POST", "/v1/sessions", Login(other), from("198.51.100.1")).status, 429u);
    EXPECT_EQ(c.Send("POST", "/v1/sessions", Login(other), from("198.51.100.2")).status, 201u);
}

TEST_F(ApiTest, SignUpsFromOneAddressAreLimited) {
    // A server of its own, since the suite's would otherwise refuse the accounts that other tests
    // make.
    ServerProcess limited(s_dir + "/blobs", {"--trusted-proxy", "127.0.0.1", "--max-signups", "5"});
    ASSERT_TRUE(limited.Start()) << limited.Log();
    HttpClient c(limited.Port());
    auto signUp = [&](const std::string& address) {
        nlohmann::json body = {{"name", UniqueName("signup")}, {"password", "long enough"}};
        return c.Send("POST", "/v1/accounts", body.dump(), {{"X-Forwarded-For", address}});
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(signUp("203.0.113.20").status, 201u);
    Reply refused = signUp("203.0.113.20");
    EXPECT_EQ(refused.status, 429u) << refused.body;
    int retry = std::stoi(refused.Header("retry-after"));
    // The wait is nearly an hour, counted from sign-ups made a moment ago.
    EXPECT_GT(retry, 59 * 60);
    EXPECT_LE(retry, 60 * 60);
    EXPECT_EQ(signUp("203.0.113.21").status, 201u);
}

TEST_F(ApiTest, ForwardedAddressesFromUntrustedPeersAreIgnored) {
    ServerProcess untrusting(s_dir + "/blobs");
    ASSERT_TRUE(untrusting.Start()) << untrusting.Log();
    Api direct(untrusting.Port());
    Account a = direct.NewAccount("spoof");
    std::string wrong = nlohmann::json{{"name", a.name}, {"password", "wrong wrong"}}.dump();
    // Five failures, each claiming a different address. Were the header believed, each address
    // would have one failure and the account would stay open.
    for (int i = 0; i < 5; ++i)
        direct.Client().Send("POST", "/v1/sessions", wrong,
                             {{"X-Forwarded-For", "192.0.2." + std::to_string(i)}});
    // The sixth attempt brings the right password and is refused, so all five were counted against
    // the peer that really connected.
    EXPECT_EQ(direct.Client().Send("POST", "/v1/sessions", Login(a)).status, 429u);
    // The log says once that forwarded addresses come from a peer it does not trust.
    std::string log = untrusting.Log();
    size_t first = log.find("warning: X-Forwarded-For arrives from 127.0.0.1");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("warning: X-Forwarded-For", first + 1), std::string::npos) << log;
}

TEST_F(ApiTest, QuotaCountsUploadsAndOwnedFiles) {
    auto first = SmallArchive("quota one");
    // Room for two and a half archives of this size: two fit and a third does not. The test counts
    // on the three archives being about as large as each other, hence texts of equal length.
    ServerProcess small(s_dir + "/blobs",
                        {"--quota", std::to_string(first.size() * 2 + first.size() / 2)});
    ASSERT_TRUE(small.Start()) << small.Log();
    Api q(small.Port());
    Account a = q.NewAccount("quota");
    EXPECT_EQ(q.Upload(a.token, first).status, 201u);
    EXPECT_EQ(q.Upload(a.token, first).status, 201u); // the same bytes count once
    EXPECT_EQ(q.Upload(a.token, SmallArchive("quota two")).status, 201u);
    // The third archive would bring the account to three sizes against two and a half.
    Reply full = q.Upload(a.token, SmallArchive("quota six"));
    EXPECT_EQ(full.status, 507u) << full.body;
    // Naming another account's archive counts it too.
    Account b = q.NewAccount("quota");
    // The other account may store the archive, since it has used nothing yet. The first may not
    // name it, or the quota could be passed by letting others do the uploading.
    std::string theirs = q.UploadDigest(b.token, SmallArchive("quota six"));
    Reply put = q.Put(a.token, UniqueName("over") + ".ozf", theirs,
                      RawRecord({{"FileDataType", "Gorvath_skinfile"}}));
    EXPECT_EQ(put.status, 507u) << put.body;
    // The refused PUT must not leave the file's row behind with no version in it.
    EXPECT_EQ(Psql("SELECT count(*) FROM files f JOIN accounts a ON a.id = f.owner_id"
                   " WHERE a.name = '" +
                   a.name + "'"),
              "0\n");
}

// The quota is checked before the archive takes its digest's name: one refused leaves neither a
// row nor a file.
TEST_F(ApiTest, AnUploadOverTheQuotaLeavesNoArchiveBehind) {
    auto archive = SmallArchive(UniqueName("over the quota"));
    std::string hex = HexDigest(archive);
    // One byte less than the archive, so that not even the first upload of a fresh account fits.
    ServerProcess small(s_dir + "/blobs", {"--quota", std::to_string(archive.size() - 1)});
    ASSERT_TRUE(small.Start()) << small.Log();
    Api q(small.Port());
    Account a = q.NewAccount("overquota");
    Reply full = q.Upload(a.token, archive);
    EXPECT_EQ(full.status, 507u) << full.body;
    // The text is unique, so neither a row nor a file of this digest can stem from another test:
    // whatever is found here was left by the refused upload.
    EXPECT_EQ(Psql("SELECT count(*) FROM blobs WHERE digest = '" + hex + "'"), "0\n");
    EXPECT_FALSE(Stored(s_dir + "/blobs", hex));
    EXPECT_EQ(TempFiles(s_dir + "/blobs"), 0u);
}

// A trigger that fails every commit deleting the row of one archive, for as long as it lives.
class FailingDelete {
public:
    explicit FailingDelete(const std::string& hex) {
        // The constraint trigger is deferred, so the DELETE itself succeeds and the error comes at
        // COMMIT, which is the moment the sweep's order of steps is about. It compares digests, so
        // other archives can still be swept. Trigger and function have fixed names: only one such
        // object can exist at a time.
        Psql("CREATE FUNCTION refuse_blob_delete() RETURNS trigger LANGUAGE plpgsql AS $$"
             " BEGIN IF OLD.digest = '" +
             hex +
             "' THEN RAISE EXCEPTION 'this archive stays'; END IF; RETURN NULL; END $$;"
             " CREATE CONSTRAINT TRIGGER refuse_blob_delete AFTER DELETE ON blobs"
             " DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_blob_delete()");
    }
    ~FailingDelete() {
        // The trigger goes first, because the function cannot be dropped while a trigger uses it.
        Psql("DROP TRIGGER refuse_blob_delete ON blobs; DROP FUNCTION refuse_blob_delete()");
    }
};

// The sweep removes an archive's file only once the commit that forgets its row is through.
TEST_F(ApiTest, ASweepWhoseCommitFailsKeepsTheArchivesItsRowsName) {
    ServerProcess sweeping(s_dir + "/blobs", {"--gc-interval", "1"});
    ASSERT_TRUE(sweeping.Start()) << sweeping.Log();
    Api s(sweeping.Port());
    Account a = s.NewAccount("sweepfail");
    auto archive = SmallArchive(UniqueName("kept by a failed commit"));
    std::string hex = HexDigest(archive);
    ASSERT_EQ(s.UploadDigest(a.token, archive), "sha256:" + hex);
    {
        // In place before the rows are aged: the server sweeps each second, and in the other order
        // a sweep could delete the archive before the trigger exists.
        FailingDelete failing(hex);
        AgePastADay(hex);
        // Waiting for the logged failure makes sure that a sweep has tried and failed before
        // anything is concluded from the file still being there.
        ASSERT_TRUE(WaitFor(
            [&] {
                return sweeping.Log().find("the sweep of unnamed archives failed") !=
                       std::string::npos;
            },
            20))
            << sweeping.Log();
        // Row and file both stand, and the download works. Had the file been removed before the
        // commit, the row would now name nothing.
        EXPECT_TRUE(Stored(s_dir + "/blobs", hex));
        Reply kept = s.Get("/v1/blobs/sha256:" + hex);
        EXPECT_EQ(kept.status, 200u) << kept.body;
        EXPECT_EQ(kept.body, AsString(archive));
    }
    // Once commits go through, the next sweep removes the row, then the file.
    EXPECT_TRUE(WaitFor([&] { return s.Get("/v1/blobs/sha256:" + hex).status == 404; }, 20));
    // Waited for on its own, since the file is removed only after the commit that made the address
    // answer 404.
    EXPECT_TRUE(WaitFor([&] { return !Stored(s_dir + "/blobs", hex); }, 10));
}

TEST_F(ApiTest, UnnamedArchivesGoAfterADay) {
    ServerProcess sweeping(s_dir + "/blobs", {"--gc-interval", "1"});
    ASSERT_TRUE(sweeping.Start()) << sweeping.Log();
    Api s(sweeping.Port());
    Account a = s.NewAccount("sweep");
    // Three archives for three outcomes: old and named by a file, old and unnamed, new and
    // unnamed. Only the second may go.
    std::string named = s.UploadDigest(a.token, SmallArchive("named sweep"));
    std::string unnamed = s.UploadDigest(a.token, SmallArchive("unnamed sweep"));
    std::string fresh = s.UploadDigest(a.token, SmallArchive("fresh sweep"));
    ASSERT_EQ(s.Put(a.token, UniqueName("kept") + ".ozf", named,
                    RawRecord({{"FileDataType", "Gorvath_skinfile"}}))
                  .status,
              201u);
    // substr(7) takes off "sha256:", as the tables hold the bare hex digits.
    for (const std::string& d : {named, unnamed})
        AgePastADay(d.substr(7));
    EXPECT_TRUE(WaitFor([&] { return s.Get("/v1/blobs/" + unnamed).status == 404; }, 20));
    // The file goes just after the commit that removes the row.
    EXPECT_TRUE(WaitFor([&] { return !Stored(s_dir + "/blobs", unnamed.substr(7)); }, 10));
    EXPECT_EQ(s.Get("/v1/blobs/" + named).status, 200u);
    EXPECT_EQ(s.Get("/v1/blobs/" + fresh).status, 200u);
    // The removed archive no longer counts against the quota; the other two do, and the record.
    EXPECT_EQ(Psql("SELECT a.quota_used = (SELECT sum(size) FROM blobs WHERE digest IN ('" +
                   named.substr(7) + "', '" + fresh.substr(7) +
                   "')) + (SELECT sum(octet_length(v.record)) FROM file_versions v JOIN files f"
                   " ON f.id = v.file_id WHERE f.owner_id = a.id) FROM accounts a"
                   " WHERE a.name = '" +
                   a.name + "'"),
              "t\n");
}

// The pictures of an archive go with it, but for those that an archive kept names too: two
// archives of one picture make the same files (named by their bytes). A picture's file that no
// row names (its upload failed after storing it) goes once old.
TEST_F(ApiTest, TheSweepRemovesThePicturesOfTheArchivesItRemoves) {
    const std::string blobs = s_dir + "/blobs";
    ServerProcess sweeping(blobs, {"--gc-interval", "1", "--gc-grace", "60"});
    ASSERT_TRUE(sweeping.Start()) << sweeping.Log();
    Api s(sweeping.Port());
    Account a = s.NewAccount("picturesweep");
    const std::string shared = BmpImage(120, 90, 11);
    const std::string tag = UniqueName("picture sweep");
    // The same picture in two archives that differ by their text: the archives get different
    // digests, and the pictures made from them the same.
    std::string gone = s.UploadDigest(a.token, ArchiveOf({{"a.bmp", shared}, {"id.txt", tag + "1"}}));
    std::string kept = s.UploadDigest(a.token, ArchiveOf({{"b.bmp", shared}, {"id.txt", tag + "2"}}));
    std::string alone =
        s.UploadDigest(a.token, ArchiveOf({{"c.bmp", BmpImage(80, 60, 12)}, {"id.txt", tag + "3"}}));
    ASSERT_FALSE(gone.empty() || kept.empty() || alone.empty());
    const std::string file = UniqueName("pictured kept") + ".ozf";
    // Only this archive is named by a file. The shared pictures must outlive the first archive
    // because of it, while the third archive's have nobody left.
    ASSERT_EQ(s.Put(a.token, file, kept, RawRecord({{"FileDataType", "Gorvath_skinfile"}})).status,
              201u);
    // The preview and thumbnail of each archive, as "<preview> <thumbnail>".
    auto picturesOf = [](const std::string& digest) {
        std::string row = Psql("SELECT coalesce(preview, '') || ' ' || coalesce(thumbnail, '')"
                               " FROM archive_pictures WHERE archive = '" + digest.substr(7) + "'");
        // A missing picture is an empty string in the query, so SplitWords gives two words only
        // once both are made.
        return row.empty() ? std::vector<std::string>{} : SplitWords(row);
    };
    // The pictures are made after the upload has been answered, so the test waits until each
    // archive has both.
    for (const std::string& d : {gone, kept, alone})
        ASSERT_TRUE(WaitFor([&] { return picturesOf(d).size() == 2; }, 30)) << d;
    const std::vector<std::string> sharedPictures = picturesOf(kept), alonePictures = picturesOf(alone);
    // Checks the premise: if the two archives did not share their pictures, or the third did, the
    // rest of the test would prove nothing.
    ASSERT_EQ(picturesOf(gone), sharedPictures);
    ASSERT_NE(alonePictures, sharedPictures);
    for (const std::string& hex : {sharedPictures[0], sharedPictures[1], alonePictures[0], alonePictures[1]})
        ASSERT_TRUE(Stored(blobs, hex, "pictures/")) << hex;

    // A picture's file that no row names, old and new (the folder's files alone can be made old).
    const bool folder = ObjectStoreUrl().empty();
    std::string planted = HexDigest(SmallArchive(tag + " planted")),
                fresh = HexDigest(SmallArchive(tag + " planted fresh"));
    if (folder) {
        // The content does not fit the name, which does not matter: the sweep goes by the name of
        // a file and its age and does not hash it.
        for (const std::string& hex : {planted, fresh})
            RunCommand("mkdir -p '" + blobs + "/pictures/" + hex.substr(0, 2) + "' && echo x > '" +
                       blobs + "/pictures/" + hex.substr(0, 2) + "/" + hex + "'");
        // Two hours is well past this server's grace of 60 seconds, while the other planted file
        // stays within it for the length of the test.
        RunCommand("touch -d '2 hours ago' '" + blobs + "/pictures/" + planted.substr(0, 2) + "/" +
                   planted + "'");
    }

    // Sent once, so that the server keeps them in memory: they are not sent once swept.
    for (const std::string& hex : alonePictures)
        ASSERT_EQ(s.Get("/v1/pictures/sha256:" + hex).status, 200u);
    for (const std::string& d : {gone, alone})
        AgePastADay(d.substr(7));
    auto rows = [](const std::string& table, const std::string& hex) {
        return Psql("SELECT count(*) FROM " + table + " WHERE digest = '" + hex + "'");
    };
    for (const std::string& hex : alonePictures) {
        // The row first, then the file: the order in which the sweep removes them, so each wait
        // begins when the one before it has ended.
        EXPECT_TRUE(WaitFor([&] { return rows("pictures", hex) == "0\n"; }, 20)) << sweeping.Log();
        EXPECT_TRUE(WaitFor([&] { return !Stored(blobs, hex, "pictures/"); }, 10)) << hex;
    }
    EXPECT_EQ(rows("blobs", gone.substr(7)), "0\n");
    // The suite's own server sweeps too (once at its start), and may have come first: only the
    // server that swept the pictures knows to forget what it kept of them.
    const char swept[] = "pictures that no archive names were removed";
    // Looks for the line of the server that did the work. The memory of answers belongs to one
    // process, so the 404 can be demanded only if this server was the one that swept.
    if (WaitFor([&] { return sweeping.Log().find(swept) != std::string::npos; }, 3)) {
        for (const std::string& hex : alonePictures)
            EXPECT_EQ(s.Get("/v1/pictures/sha256:" + hex).status, 404u) << hex;
    } else {
        EXPECT_NE(s_server->Log().find(swept), std::string::npos) << "nobody swept them";
    }
    if (folder) {
        EXPECT_TRUE(WaitFor([&] { return !Stored(blobs, planted, "pictures/"); }, 20))
            << sweeping.Log();
        EXPECT_TRUE(Stored(blobs, fresh, "pictures/"));
        RunCommand("rm -f '" + blobs + "/pictures/" + fresh.substr(0, 2) + "/" + fresh + "'");
    }
    // The kept archive's pictures stand, rows, files and answers.
    nlohmann::json shown = s.Get(FileTarget(file)).Json();
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(sharedPictures[i]);
        EXPECT_EQ(rows("pictures", sharedPictures[i]), "1\n");
        EXPECT_TRUE(Stored(blobs, sharedPictures[i], "pictures/"));
        Reply picture = s.Get("/v1/pictures/sha256:" + sharedPictures[i]);
        EXPECT_EQ(picture.status, 200u);
        // The first of the two is the preview, which keeps the picture's width of 120, and the
        // second the thumbnail, 64 wide.
        EXPECT_EQ(JpegFrameSize(picture.body).width, i == 0 ? 120u : 64u);
    }
    EXPECT_EQ(shown["thumbnail"], "/v1/pictures/sha256:" + sharedPictures[1]);
}

namespace {

constexpr size_t kMiB = 1 << 20;

int64_t QuotaUsed(const Account& a) {
    // The output ends with a newline, at which stoll stops; an account that is not found gives no
    // number and throws.
    return std::stoll(Psql("SELECT quota_used FROM accounts WHERE name = '" + a.name + "'"));
}

// A record of about a mebibyte, told apart by fill.
std::vector<uint8_t> MebibyteRecord(char fill) {
    // The padding is 64 bytes short of a mebibyte, so that with the kind and the record's own
    // structure the whole comes to about one.
    return RawRecord({{"FileDataType", "Gorvath_skinfile"}, {"Padding", std::string(kMiB - 64, fill)}});
}

} // namespace

TEST_F(ApiTest, RecordsCountAgainstTheQuota) {
    ServerProcess small(s_dir + "/blobs", {"--quota", "10800K"});
    ASSERT_TRUE(small.Start()) << small.Log();
    Api q(small.Port());
    Account a = q.NewAccount("records");
    std::string digest = q.UploadDigest(a.token, SmallArchive(UniqueName("records")));
    int64_t before = QuotaUsed(a);
    std::string name = UniqueName("heavy") + ".ozf";
    for (int i = 0; i < 10; ++i) {
        // The fill runs from 'a' to 'j', so no two records are alike and each counts as a version
        // of its own. The archive stays the same and is charged once, at its upload.
        Reply put = q.Put(a.token, name, digest, MebibyteRecord(static_cast<char>('a' + i)));
        ASSERT_EQ(put.status, i == 0 ? 201u : 200u) << put.body;
    }
    int64_t grown = QuotaUsed(a) - before;
    // Ten records of at least 1 MiB - 64 bytes each, with up to 1 KiB apiece for what surrounds
    // the padding.
    EXPECT_GE(grown, static_cast<int64_t>(10 * (kMiB - 64)));
    EXPECT_LE(grown, static_cast<int64_t>(10 * kMiB + 10 * 1024));
    Reply over = q.Put(a.token, name, digest, MebibyteRecord('z'));
    // Ten records leave less than a mebibyte of the 10800K, so the eleventh does not fit.
    EXPECT_EQ(over.status, 507u) << over.body;
    EXPECT_EQ(Psql("SELECT count(*) FROM file_versions v JOIN files f ON f.id = v.file_id"
                   " WHERE f.name = '" + name + "'"),
              "10\n");
    // The refused record has neither become a version nor been charged.
    EXPECT_EQ(QuotaUsed(a) - before, grown);
}

TEST_F(ApiTest, AFileKeepsItsLastTwentyVersions) {
    Account a = api().NewAccount("versions");
    std::string digest = api().UploadDigest(a.token, SmallArchive(UniqueName("versions")));
    std::string name = UniqueName("many") + ".ozf";
    std::string last;
    // Versions 0 to 24: with twenty kept, 5 to 24 remain and 0 to 4 are gone.
    for (int i = 0; i < 25; ++i) {
        Reply put = api().Put(a.token, name, digest,
                              RawRecord({{"FileDataType", "Gorvath_skinfile"},
                                         {"Description", "version " + std::to_string(i)}}));
        ASSERT_TRUE(put.status == 200 || put.status == 201) << put.body;
        last = put.Header("etag");
    }
    Reply versions = api().Get(FileTarget(name, "/versions"));
    ASSERT_EQ(versions.status, 200u);
    ASSERT_EQ(versions.Json()["versions"].size(), 20u);
    // The first in the list is the last one put, so the cut was made at the old end.
    EXPECT_EQ("\"" + versions.Json()["versions"][0]["etag"].get<std::string>() + "\"", last);
    // The kept versions are the newest, and only their records count.
    EXPECT_EQ(Psql("SELECT string_agg(v.description, ',') FROM file_versions v JOIN files f"
                   " ON f.id = v.file_id WHERE f.name = '" + name +
                   "' AND v.description IN ('version 4', 'version 5')"),
              "version 5\n");
    // The archive once and the records of the twenty kept versions: those of the five dropped ones
    // must have been given back to the account.
    EXPECT_EQ(Psql("SELECT a.quota_used = (SELECT size FROM blobs WHERE digest = '" +
                   digest.substr(7) +
                   "') + (SELECT sum(octet_length(v.record)) FROM file_versions v"
                   " JOIN files f ON f.id = v.file_id WHERE f.owner_id = a.id)"
                   " FROM accounts a WHERE a.name = '" + a.name + "'"),
              "t\n");
}

// The sweep squares the blob folder with the rows: an old file no row names goes, an upload's
// temporary stays however old, and a row whose file is gone is logged once (and deleted when no
// file names it).
TEST_F(ApiTest, TheSweepSquaresTheBlobFolderWithTheRows) {
    if (!ObjectStoreUrl().empty())
        GTEST_SKIP() << "planted blobs made old by hand: the blob folder's case only (an object "
                        "store's objects cannot be backdated)";
    std::string blobs = s_dir + "/blobs";
    ServerProcess sweeping(blobs, {"--gc-interval", "1", "--gc-grace", "60"});
    ASSERT_TRUE(sweeping.Start()) << sweeping.Log();
    Api s(sweeping.Port());
    Account a = s.NewAccount("square");
    std::string named = s.UploadDigest(a.token, SmallArchive(UniqueName("square named")));
    std::string unnamed = s.UploadDigest(a.token, SmallArchive(UniqueName("square unnamed")));
    ASSERT_EQ(s.Put(a.token, UniqueName("square") + ".ozf", named,
                    RawRecord({{"FileDataType", "Gorvath_skinfile"}}))
                  .status,
              201u);

    // An upload in flight, its temporary made old.
    HalfSentUpload upload(sweeping.Port(), a.token, SmallArchive(UniqueName("square in flight")));
    ASSERT_TRUE(upload.Started());
    // The temporary has to exist before touch can make it old. Exactly one also means that no
    // other test left an upload there.
    ASSERT_TRUE(WaitFor([&] { return TempFiles(blobs) == 1; }, 10));
    // The star stands outside the quotes so that the shell expands it.
    RunCommand("touch -d '2 hours ago' '" + blobs + "'/tmp/*");

    // A file no row names, old and new.
    std::string planted = HexDigest(SmallArchive(UniqueName("planted")));
    std::string fresh = HexDigest(SmallArchive(UniqueName("planted fresh")));
    for (const std::string& hex : {planted, fresh})
        RunCommand("mkdir -p '" + blobs + "/" + hex.substr(0, 2) + "' && echo x > '" + blobs +
                   "/" + hex.substr(0, 2) + "/" + hex + "'");
    // Only one of the two planted files is made old; the other, fresh one shows that the sweep
    // goes by age and not by the missing row alone.
    RunCommand("touch -d '2 hours ago' '" + blobs + "/" + planted.substr(0, 2) + "/" + planted +
               "'");
    // Rows whose files are gone.
    for (const std::string& d : {named, unnamed})
        RunCommand("rm '" + blobs + "/" + d.substr(7, 2) + "/" + d.substr(7) + "'");

    EXPECT_TRUE(WaitFor([&] { return !Stored(blobs, planted); }, 20)) << sweeping.Log();
    // This row goes although its upload is younger than the grace of 60 seconds: with its file
    // missing there is nothing left to keep for it.
    EXPECT_TRUE(WaitFor(
        [&] {
            return Psql("SELECT count(*) FROM blobs WHERE digest = '" + unnamed.substr(7) + "'") ==
                   "0\n";
        },
        20));
    // Gives the sweep, which runs each second, time to do damage if it would: to remove the fresh
    // file or the temporary, or to log its warning a second time.
    std::this_thread::sleep_for(std::chrono::seconds(3)); // a few more sweeps
    EXPECT_TRUE(Stored(blobs, fresh));
    EXPECT_EQ(TempFiles(blobs), 1u);
    // A file names this archive, so its row stays even without the blob, and the log tells of it
    // instead.
    EXPECT_EQ(Psql("SELECT count(*) FROM blobs WHERE digest = '" + named.substr(7) + "'"), "1\n");
    std::string log = sweeping.Log();
    std::string warning = "warning: the archive " + named + " has a row but no file";
    size_t first = log.find(warning);
    EXPECT_NE(first, std::string::npos) << log;
    // Searching on from just past the first hit shows that several sweeps wrote the warning only
    // once.
    EXPECT_EQ(log.find(warning, first + 1), std::string::npos) << log;

    // The upload in flight completes.
    std::string answer = upload.Finish(false);
    // The temporary was two hours old by its time stamp and swept around several times, and the
    // upload still ends in a stored archive.
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 201") << answer;
    RunCommand("rm -f '" + blobs + "/" + fresh.substr(0, 2) + "/" + fresh + "'");
}

TEST_F(ApiTest, AServerKilledDuringAnUploadLeavesNothingHalfStored) {
    // A folder of its own, so that the temporaries counted here belong to this server alone.
    std::string dir = MakeTestDir("killed");
    auto server = std::make_unique<ServerProcess>(dir + "/blobs");
    ASSERT_TRUE(server->Start()) << server->Log();
    Api k(server->Port());
    Account a = k.NewAccount("killed");
    std::string name = UniqueName("committed") + ".ozf";
    ASSERT_EQ(k.PutNew(a.token, name, "committed before").status, 201u);

    // An upload whose body is half sent when the server dies.
    auto archive = ArchiveOf({{"big.bin", std::string(300000, 'q') + UniqueName("x")}});
    std::string digest = "sha256:" + HexDigest(archive);
    std::string head = "POST /v1/blobs HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + a.token +
                       "\r\nContent-Length: " + std::to_string(archive.size()) + "\r\n\r\n";
    std::string half = head + AsString(archive).substr(0, archive.size() / 2);
    // SendRaw waits for an answer that does not come, as the body is never completed, so it runs
    // in a thread; the death of the server ends the connection and with it the wait.
    std::thread sender([&] { k.Client().SendRaw(half); });
    // The temporary shows that the server is in the middle of the body, so the kill hits the
    // upload and does not come before it.
    ASSERT_TRUE(WaitFor([&] { return TempFiles(dir + "/blobs") == 1; }, 10));
    // SIGKILL cannot be caught, so the process has no chance to tidy up; what is checked below is
    // done by the next start.
    server->Stop(SIGKILL);
    sender.join();

    ServerProcess restarted(dir + "/blobs");
    ASSERT_TRUE(restarted.Start()) << restarted.Log();
    Api r(restarted.Port());
    EXPECT_EQ(TempFiles(dir + "/blobs"), 0u); // the dead process's upload is gone
    EXPECT_EQ(r.Get("/v1/blobs/" + digest).status, 404u);
    EXPECT_EQ(Psql("SELECT count(*) FROM blobs WHERE digest = '" + digest.substr(7) + "'"), "0\n");
    // What was committed before the kill has to be whole: the file, its description and its
    // archive.
    Reply kept = r.Get(FileTarget(name));
    ASSERT_EQ(kept.status, 200u);
    EXPECT_EQ(kept.Json()["description"], "committed before");
    EXPECT_EQ(r.Get(FileTarget(name, "/archive")).status, 200u);
    // A file's row and its version belong together; one without a version would be a creation that
    // was cut in two.
    EXPECT_EQ(Psql("SELECT count(*) FROM files WHERE version_id IS NULL"), "0\n");
}

TEST_F(ApiTest, AClientThatLeavesDuringADownloadLeavesTheServerServing) {
    Account a = api().NewAccount("leaver");
    std::string name = UniqueName("large") + ".ozf";
    std::string noise(900000, '\0');
    // A fixed computation instead of random bytes, so the archive is the same in each run. Its
    // 900000 bytes stay under the suite's archive limit.
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    std::string digest = api().UploadDigest(a.token, ArchiveOf({{"noise.bin", noise}}));
    ASSERT_EQ(
        api().Put(a.token, name, digest, RawRecord({{"FileDataType", "Gorvath_skinfile"}})).status,
        201u);
    for (int i = 0; i < 5; ++i) {
        // Asks for the archive many times over and goes away without reading.
        int fd = ConnectLoopback(api().Client().Port());
        ASSERT_GE(fd, 0);
        std::string request =
            "GET " + FileTarget(name, "/archive") + " HTTP/1.1\r\nHost: x\r\n\r\n";
        std::string many;
        for (int k = 0; k < 20; ++k)
            many += request;
        // Twenty requests in one write, so the server has answers waiting to be sent when the
        // client goes.
        ASSERT_EQ(write(fd, many.data(), many.size()), static_cast<ssize_t>(many.size()));
        char some[1000];
        // Reading a little first makes sure that the first answer is on its way; the close then
        // comes in the middle of the sending.
        ASSERT_GT(read(fd, some, sizeof some), 0);
        close(fd);
    }
    EXPECT_EQ(api().Get("/v1/health").status, 200u);
    // Health alone could be answered after a crash if something had started the server anew; this
    // checks that the process of the suite still runs.
    EXPECT_TRUE(s_server->Running());
}

TEST_F(ApiTest, SigtermLetsAnUploadInFlightFinishThenStops) {
    std::string dir = MakeTestDir("sigterm");
    ServerProcess stopping(dir + "/blobs");
    ASSERT_TRUE(stopping.Start()) << stopping.Log();
    Api s(stopping.Port());
    Account a = s.NewAccount("sigterm");
    HalfSentUpload upload(stopping.Port(), a.token, SmallArchive(UniqueName("in flight")));
    ASSERT_TRUE(upload.Started());
    // Wait until the upload has reached the server: a signal sent earlier might find nothing in
    // flight.
    ASSERT_TRUE(WaitFor([&] { return TempFiles(dir + "/blobs") == 1; }, 10));
    ASSERT_TRUE(WaitFor([&] { return s.Get("/v1/health").status == 200; }, 5));
    // SIGTERM while the upload's body is on its way: the upload still completes.
    std::thread term([&] { stopping.Stop(SIGTERM); });
    ASSERT_TRUE(WaitFor([&] { return stopping.Log().find("stopping") != std::string::npos; }, 10));
    // Sent only after the log says that the server is stopping. Reading to the end works here,
    // since a stopping server closes the connection after its answer.
    std::string answer = upload.Finish(true);
    term.join();
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 201") << answer;
    EXPECT_NE(stopping.Log().find("stopped"), std::string::npos) << stopping.Log();
}

TEST_F(ApiTest, SigtermLetsTheServerStopCleanly) {
    ServerProcess stopping(s_dir + "/blobs");
    ASSERT_TRUE(stopping.Start()) << stopping.Log();
    Api s(stopping.Port());
    EXPECT_EQ(s.Get("/v1/health").status, 200u);
    int status = stopping.Stop(SIGTERM);
    // The process has to end by itself with status 0; an end by the signal would not satisfy
    // WIFEXITED.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << stopping.Log();
    EXPECT_NE(stopping.Log().find("stopped"), std::string::npos);
}

TEST_F(ApiTest, AnArchiveThatWouldDecodePastTheRatioIsRefusedUndecoded) {
    Account a = api().NewAccount("bomber");
    // 256 MiB of zeros in about 256 KiB: a thousand times its size, past the ratio of 200.
    const uint32_t n = 256u << 20;
    // The archive records the true size of its member, so the ratio can be worked out from the
    // sizes alone, without unpacking.
    auto bomb = ZerosArchive(GzipOfZeros(n), n, "ratio");
    const double before = CpuSeconds(s_server->Pid());
    const auto started = std::chrono::steady_clock::now();
    Reply r = api().Upload(a.token, bomb);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                started)
                          .count();
    // CPU time of the server's process: unlike the elapsed time it does not grow when the machine
    // is busy with something else.
    const double used = CpuSeconds(s_server->Pid()) - before;
    std::printf("an archive of %zu bytes recording 256 MiB refused in %.1f ms, %.3f s of CPU\n",
                bomb.size(), ms, used);
    EXPECT_EQ(r.status, 422u) << r.body; // as every refused archive
    EXPECT_NE(r.Json()["error"].get<std::string>().find("more than 200 times"), std::string::npos)
        << r.body;
    // Generous for comparing two sizes, and meant to be too little for unpacking 256 MiB.
    EXPECT_LT(ms, 1000.0);
    EXPECT_LT(used, 0.2);
    EXPECT_FALSE(Stored(s_dir + "/blobs", HexDigest(bomb)));
}

TEST_F(ApiTest, AnArchiveRefusedOnceIsRefusedAgainWithoutBeingDecodedAgain) {
    // A ratio that lets the member through to be decoded: it ends one byte short of its record.
    ServerProcess server(s_dir + "/blobs", {"--max-decoded-ratio", "100000"});
    ASSERT_TRUE(server.Start()) << server.Log();
    Api local(server.Port());
    Account a = local.NewAccount("again");
    const uint32_t n = 512u << 20;
    // The record says one byte more than the stream gives, so the fault shows only at the very
    // end, after the whole 512 MiB have been unpacked.
    auto archive = ZerosArchive(GzipOfZeros(n), n + 1, "sent twice");
    double cpu[2] = {};
    Reply replies[2];
    for (int i = 0; i < 2; ++i) {
        const double before = CpuSeconds(server.Pid());
        // The same bytes in both rounds, hence the same digest, by which the server can know the
        // archive again.
        replies[i] = local.Upload(a.token, archive);
        cpu[i] = CpuSeconds(server.Pid()) - before;
    }
    std::printf("a refused archive decoding 512 MiB: %.3f s of CPU the first time, %.3f s the "
                "second\n",
                cpu[0], cpu[1]);
    EXPECT_EQ(replies[0].status, 422u) << replies[0].body;
    EXPECT_EQ(replies[1].status, 422u) << replies[1].body;
    EXPECT_EQ(replies[1].body, replies[0].body);
    // Without this lower bound, a server that refused the archive unread both times would pass the
    // comparison below as well.
    EXPECT_GT(cpu[0], 0.1); // it was decoded the first time
    // If the first check took 0.5 s, the second must stay under 0.1 s; a second unpacking would
    // take about as long as the first.
    EXPECT_LT(cpu[1], cpu[0] / 5);
}

TEST_F(ApiTest, HealthAnswersQuicklyWhileArchivesAreChecked) {
    ServerProcess server(s_dir + "/blobs", {"--max-decoded-ratio", "100000", "--workers", "6",
                                            "--check-threads", "2"});
    ASSERT_TRUE(server.Start()) << server.Log();
    Api local(server.Port());
    Account a = local.NewAccount("checker");
    const uint32_t n = 400u << 20;
    // Compressed once and used for all six. The text differs from archive to archive, so each has
    // a digest of its own and none is answered from an earlier refusal.
    const std::string gz = GzipOfZeros(n);
    std::vector<std::vector<uint8_t>> heavy;
    for (int i = 0; i < 6; ++i)
        heavy.push_back(ZerosArchive(gz, n + 1, "heavy " + std::to_string(i)));
    std::vector<Reply> replies(heavy.size());
    std::atomic<size_t> finished{0};
    std::vector<std::thread> uploads;
    for (size_t i = 0; i < heavy.size(); ++i)
        uploads.emplace_back([&, i] {
            // Each thread writes only its own element of a vector that no longer grows, so only
            // the counter has to be atomic.
            replies[i] = Api(server.Port()).Upload(a.token, heavy[i]);
            ++finished;
        });
    // Lets the uploads reach their checks, so that the first probes already meet a busy server.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    double worst = 0;
    unsigned probes = 0, healthy = 0;
    // Probes until the last upload is answered, so the slowest health answer covers the whole time
    // of the checks.
    while (finished < heavy.size()) {
        const auto started = std::chrono::steady_clock::now();
        healthy += local.Get("/v1/health").status == 200;
        ++probes;
        worst = std::max(worst, std::chrono::duration<double, std::milli>(
                                    std::chrono::steady_clock::now() - started)
                                    .count());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (std::thread& t : uploads)
        t.join();
    unsigned checked = 0, busy = 0;
    for (const Reply& r : replies) {
        // An archive was either unpacked and found wanting, or turned away because the two check
        // threads were taken; in that case the answer must say when to come back.
        checked += r.status == 422;
        busy += r.status == 503 && !r.Header("retry-after").empty();
    }
    std::printf("6 heavy checks: %u decoded, %u answered 503; health the slowest of %u in %.1f "
                "ms\n",
                checked, busy, probes, worst);
    EXPECT_EQ(checked + busy, heavy.size());
    // Two check threads mean that at least two archives get checked; how many of the others do
    // depends on the timing.
    EXPECT_GE(checked, 2u);
    EXPECT_GE(probes, 3u); // the checks took long enough to be measured against
    EXPECT_EQ(healthy, probes);
    EXPECT_LT(worst, 500.0);
}

TEST_F(ApiTest, ASignInFloodLeavesReadsFast) {
    ServerProcess server(s_dir + "/blobs",
                         {"--hash-limit", "1", "--workers", "4", "--trusted-proxy", "127.0.0.1"});
    ASSERT_TRUE(server.Start()) << server.Log();
    Api local(server.Port());
    // Each from an address and for a name of its own, so that the sign-in limit stops none.
    constexpr int kSignIns = 60;
    // One element for each thread, all made beforehand, so the threads write side by side without
    // a lock; the results are read after the joins.
    std::vector<unsigned> statuses(kSignIns);
    std::vector<std::string> retries(kSignIns);
    // One more than the sign-ins, for this thread: it is let go together with them and can time
    // its own request from there.
    std::latch start(kSignIns + 1);
    std::vector<std::thread> flood;
    for (int i = 0; i < kSignIns; ++i)
        flood.emplace_back([&, i] {
            std::string body = nlohmann::json{{"name", UniqueName("flood")},
                                               {"password", "wrong wrong"}}.dump();
            Headers from = {{"X-Forwarded-For", "203.0.113." + std::to_string(i + 1)}};
            start.arrive_and_wait();
            Reply r = local.Client().Send("POST", "/v1/sessions", body, from);
            statuses[i] = r.status;
            retries[i] = r.Header("retry-after");
        });
    start.arrive_and_wait();
    // Long enough for the sign-ins to arrive and queue for the single hash that may run at once,
    // and short enough that they are still at it when the list is asked for.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const auto started = std::chrono::steady_clock::now();
    Reply list = local.Get("/v1/files");
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                started)
                          .count();
    for (std::thread& t : flood)
        t.join();
    unsigned wrong = 0, busy = 0;
    for (int i = 0; i < kSignIns; ++i) {
        SCOPED_TRACE(i);
        // Wrong password, too busy to check it, or too many failures: a flood may be answered in
        // any of these ways, but not with an error of the server's own.
        EXPECT_TRUE(statuses[i] == 401 || statuses[i] == 503 || statuses[i] == 429)
            << statuses[i];
        wrong += statuses[i] == 401;
        if (statuses[i] == 503) {
            ++busy;
            EXPECT_FALSE(retries[i].empty());
        }
    }
    std::printf("during %d sign-ins (%u checked, %u answered 503) the file list took %.1f ms\n",
                kSignIns, wrong, busy, ms);
    EXPECT_EQ(list.status, 200u) << list.body;
    // At least one password was really checked, so there was hashing going on while the list was
    // read.
    EXPECT_GE(wrong, 1u);
    EXPECT_LT(ms, 1000.0);
}

// With the archives in an object store: a large archive goes up in several parts of a multipart
// upload and comes back byte for byte, whole and in ranges.
TEST_F(ApiTest, AnObjectStoreTakesALargeArchivePartByPart) {
    // Without a store in the environment there is nothing to test, and the skip says so instead of
    // passing in silence.
    if (ObjectStoreUrl().empty())
        GTEST_SKIP() << "runs with an object store (the test exchange_api_object_store)";
    ServerProcess large(s_dir + "/blobs", {"--max-archive-size", "32M"});
    ASSERT_TRUE(large.Start()) << large.Log();
    Api l(large.Port());
    Account a = l.NewAccount("parts");
    std::string noise(20u << 20, '\0');
    randombytes_buf(noise.data(), noise.size()); // gzip cannot make it smaller: three parts
    auto archive = ArchiveOf({{"noise.bin", noise}});
    // Checks the premise that the archive stayed large; a small one would not need several parts.
    ASSERT_GT(archive.size(), 16u << 20);
    std::string digest = l.UploadDigest(a.token, archive);
    // The digest is computed here over the bytes sent, so parts stored in a wrong order or damaged
    // on the way to the answer would show.
    ASSERT_EQ(digest, "sha256:" + HexDigest(archive)) << large.Log();
    EXPECT_TRUE(Stored("", digest.substr(7)));
    Reply whole = l.Get("/v1/blobs/" + digest);
    ASSERT_EQ(whole.status, 200u);
    // Compared inside EXPECT_TRUE, so that a difference does not print two strings of 20 MiB.
    EXPECT_TRUE(whole.body == AsString(archive));
    Reply part = l.Get("/v1/blobs/" + digest, {{"Range", "bytes=9000000-9000099"}});
    ASSERT_EQ(part.status, 206u);
    EXPECT_EQ(part.body, AsString(archive).substr(9000000, 100));
}

// Downloads redirected to the store: a presigned URL that anyone may fetch for a while, ranges
// too, and that holds for no other key.
TEST_F(ApiTest, AnObjectStoreSendsDownloadsFromPresignedUrls) {
    if (ObjectStoreUrl().empty())
        GTEST_SKIP() << "runs with an object store (the test exchange_api_object_store)";
    ServerProcess redirecting(s_dir + "/blobs", {"--blob-downloads", "redirect",
                                                 "--presign-seconds", "60"});
    ASSERT_TRUE(redirecting.Start()) << redirecting.Log();
    Api r(redirecting.Port());
    Account a = r.NewAccount("presigned");
    auto archive = SmallArchive(UniqueName("presigned"));
    std::string digest = r.UploadDigest(a.token, archive);
    ASSERT_FALSE(digest.empty());
    Reply moved = r.Get("/v1/blobs/" + digest);
    // The client does not follow the redirect, which leaves the answer itself to be looked at.
    ASSERT_EQ(moved.status, 302u) << moved.body;
    std::string url = moved.Header("location");
    std::string object = ObjectStoreUrl() + "/" + digest.substr(7, 2) + "/" + digest.substr(7);
    // The address must be that of the archive's own key, followed at once by the query that holds
    // the signature.
    EXPECT_EQ(url.substr(0, object.size() + 1), object + "?");
    EXPECT_NE(url.find("X-Amz-Expires=60&"), std::string::npos) << url;
    // The address stops working after its 60 seconds, so a cache must not hand it out later.
    EXPECT_EQ(moved.Header("cache-control"), "no-store");
    // Plain curl, without the signer and the keys that CurlToStore uses: the address alone has to
    // be enough.
    EXPECT_EQ(RunCommand("curl -s '" + url + "'"), AsString(archive));
    // The signature covers no Range header, so a client may add one: bytes 2 to 5 are four.
    EXPECT_EQ(RunCommand("curl -s -H 'Range: bytes=2-5' '" + url + "'"),
              AsString(archive).substr(2, 4));
    std::string other = url;
    // Swaps the 64 digits of the digest for zeros and leaves the query as it was. The signature
    // was made over the path, so the store has to answer 403.
    other.replace(other.find(digest.substr(7)), 64, std::string(64, '0'));
    EXPECT_EQ(RunCommand("curl -s -o /dev/null -w '%{http_code}' '" + other + "'"), "403");
    // A digest that is not stored is answered by the server itself and not sent on to the store.
    EXPECT_EQ(r.Get("/v1/blobs/sha256:" + std::string(64, '0')).status, 404u);
}

// A store that cannot be used stops the server at its start, saying why.
TEST_F(ApiTest, AServerWithAnUnusableObjectStoreSaysWhyAndStops) {
    if (ObjectStoreUrl().empty())
        GTEST_SKIP() << "runs with an object store (the test exchange_api_object_store)";
    struct Case {
        std::vector<std::string> options;
        std::string says;
    } cases[] = {
        {{"--s3-secret-key", "not-the-secret"}, "cannot be used: the keys are refused"},
        {{"--blob-store", "s3://no-such-bucket-here"}, "cannot be used: it does not exist"},
        {{"--s3-endpoint", "http://127.0.0.1:1"}, "cannot be used: the store cannot be reached"},
        {{"--blob-store", "s3://Bad_Bucket"}, "is no bucket name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        ServerProcess server(s_dir + "/blobs", c.options);
        // The start has to fail, not only the first request, and the log has to give the reason
        // that fits the case.
        EXPECT_FALSE(server.Start());
        EXPECT_NE(server.Log().find(c.says), std::string::npos) << server.Log();
    }
}

// The sweep squares the object store with the rows as it does the folder: an object no row names
// goes once it is older than the grace period, an object named so that it is no digest's stays,
// and the blobs that files name stay. An unfinished multipart upload is ended after the grace.
TEST_F(ApiTest, TheSweepSquaresTheObjectStoreWithTheRows) {
    const std::string url = ObjectStoreUrl();
    if (url.empty())
        GTEST_SKIP() << "runs with an object store (the test exchange_api_object_store)";
    Account a = api().NewAccount("storesweep");
    const std::string name = UniqueName("store sweep") + ".ozf";
    ASSERT_EQ(api().PutNew(a.token, name).status, 201u);
    const std::string named = api().Get(FileTarget(name)).Json().value("digest", "");
    // "sha256:" and 64 hex digits are 71 characters; anything else would make the substr calls
    // below meaningless.
    ASSERT_EQ(named.size(), 71u);
    const std::string planted = HexDigest(SmallArchive(UniqueName("planted object")));
    const std::string foreign = url + "/" + planted.substr(0, 2) + "/not-a-digest";
    // Both objects are put straight into the store, past the server, so no row knows of them.
    for (const std::string& key : {url + "/" + planted.substr(0, 2) + "/" + planted, foreign})
        ASSERT_EQ(CurlToStore("-o /dev/null -w '%{http_code}' -X PUT --data-binary x '" + key + "'"),
                  "200");
    ASSERT_TRUE(Stored("", planted));

    // An upload a dead machine left unfinished.
    const std::string unfinished = url + "/" + planted.substr(0, 2) + "/" + planted + "?uploads=";
    // Begins a multipart upload and never completes it: the store keeps it open under its id,
    // while no object appears under the key.
    ASSERT_NE(CurlToStore("-X POST '" + unfinished + "'").find("<UploadId>"), std::string::npos);
    auto unfinishedUploads = [&] {
        std::string list = CurlToStore("'" + BucketUrl() + "/?prefix=" + KeyPrefix() + "&uploads='");
        // An error answer would have no uploads in it and would pass for a store that has been
        // tidied.
        EXPECT_NE(list.find("<ListMultipartUploadsResult"), std::string::npos) << list;
        return list.find("<Upload>") != std::string::npos;
    };
    ASSERT_TRUE(unfinishedUploads());

    // An object's time cannot be set from outside, so the grace is made short: three seconds after
    // they were put, the planted objects count as old.
    ServerProcess sweeping(s_dir + "/blobs", {"--gc-interval", "1", "--gc-grace", "3"});
    ASSERT_TRUE(sweeping.Start()) << sweeping.Log();
    EXPECT_TRUE(WaitFor([&] { return !Stored("", planted); }, 30)) << sweeping.Log();
    EXPECT_TRUE(WaitFor([&] { return !unfinishedUploads(); }, 30)) << sweeping.Log();
    EXPECT_NE(sweeping.Log().find("blobs in the store that no row names were removed"),
              std::string::npos);
    // This blob is older than the grace as well, but a file names it, so it stays and can still be
    // downloaded.
    EXPECT_TRUE(Stored("", named.substr(7)));
    EXPECT_EQ(api().Get(FileTarget(name, "/archive")).status, 200u);
    // The other planted object is just as old and has no row either; its name is no digest, so the
    // sweep leaves it alone, and the test removes it itself.
    EXPECT_EQ(CurlToStore("-o /dev/null -w '%{http_code}' -I '" + foreign + "'"), "200");
    CurlToStore("-X DELETE '" + foreign + "'");
}
