// The exchange's catalogue against a real server and PostgreSQL: pictures made from archives (and
// none from hostile ones), every order of a list paged while files arrive, counts, the indexed
// search, ratings and what versions tell.
#include "ApiFixture.h"
#include "Images.h"
#include "Encodings.h"

#include <algorithm>
#include <cmath>
#include <set>

using namespace exchange_test;

namespace {

// Adds nothing to ApiTest and only gives these tests their suite name. The tests put files into
// one catalogue, so they take names from UniqueName and search by that prefix, which keeps files
// of other tests out of the lists they expect.
class CatalogueTest : public ApiTest {};

// The one value a query gives, without psql's line end.
std::string PsqlValue(const std::string& sql) {
    std::string value = Psql(sql);
    // Strips each line end at the back, not just one, so that the value can be compared as it
    // stands or handed to std::stol. An output of nothing but line ends comes back empty.
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

// Puts archive under name with a record of the given values; the answer's status.
unsigned PutArchive(Api& api, const Account& a, const std::string& name,
                    const std::vector<uint8_t>& archive,
                    std::vector<std::pair<std::string, std::string>> values = {}) {
    // Two steps in a fixed order: the bytes are uploaded first, then the record is put with the
    // digest that the upload gave. The status is returned rather than checked here, because a
    // first put answers 201 and a later one under the same name 200, and the caller knows which it
    // expects.
    std::string digest = api.UploadDigest(a.token, archive);
    // An empty list counts as one left out and gets the default record; a caller cannot use this
    // helper to send a record without values.
    if (values.empty())
        values = {{"FileDataType", "Gorvath_skinfile"}, {"AuthorName", "Tester"},
                  {"Description", "pictured"}};
    return api.Put(a.token, name, digest, RawRecord(values)).status;
}

// Cuts the path down to the bare hex that the pictures table holds as its digest. A path with
// another prefix gives an empty text, so the size query finds no such picture and the caller's
// comparison fails instead of matching a wrong row.
std::string PictureHex(const nlohmann::json& path) {
    const std::string prefix = "/v1/pictures/sha256:";
    std::string text = path.get<std::string>();
    return text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : "";
}

// A file's key in an order, as the list shows it: numbers and ISO texts compare as they sort.
struct Key {
    // An order fills just one of the two members and leaves the other at its default in both keys,
    // so the comparison falls through to the member that counts.
    double number = 0;
    std::string text;
    bool operator<(const Key& o) const { return number != o.number ? number < o.number : text < o.text; }
    bool operator==(const Key& o) const { return number == o.number && text == o.text; }
};

// Gives the sort key without the name. For the name order it is the empty key, equal for all
// files, so the caller must compare names itself before it looks at keys.
Key KeyOf(const nlohmann::json& file, const std::string& sort) {
    if (sort == "downloads")
        return {file["downloads"].get<double>(), ""};
    if (sort == "rating")
        return {file["score"].get<double>(), ""};
    // The field in the answer has the same name as the order, so sort serves as the member to
    // read.
    if (sort == "created" || sort == "updated")
        return {0, file[sort].get<std::string>()};
    return {};
}

} // namespace

// Holds three rules: a bmp is preferred to a jpg that stands earlier in the archive, its extension
// may be in capitals and its path may use a backslash, and pictures shrink into a square of 256
// for the preview and 64 for the thumbnail with their shape kept. 600 by 300 gives 256 by 128 and
// 64 by 32; 100 by 300 gives 85 by 256, as 85.33 loses its fraction. 40 by 20 fits both squares
// and is not enlarged.
TEST_F(CatalogueTest, UploadsMakeAPreviewAndAThumbnailFromTheFirstPicture) {
    Account a = api().NewAccount("painter");
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> members;
        JpegSize preview, thumbnail;
    } cases[] = {
        {"the bmp, though a jpg comes first",
         {{"readme.txt", "x"}, {"shot.jpg", JpegImage(40, 40)},
          {"skin\\face.BMP", BmpImage(600, 300, 7)}},
         {256, 128},
         {64, 32}},
        {"the jpg when there is no bmp", {{"logo.jpg", JpegImage(100, 300)}}, {85, 256}, {21, 64}},
        {"a small picture keeps its size", {{"tiny.bmp", BmpImage(40, 20, 9)}}, {40, 20}, {40, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string name = UniqueName("pictured") + ".ozf";
        ASSERT_EQ(PutArchive(api(), a, name, ArchiveOf(c.members)), 201u);
        nlohmann::json file = api().Get(FileTarget(name)).Json();
        // Stops here when there is no picture, since the loop below reads both fields as strings
        // and the JSON library throws on a null.
        ASSERT_TRUE(file["preview"].is_string()) << file.dump();
        ASSERT_TRUE(file["thumbnail"].is_string()) << file.dump();
        for (const auto& [field, size] : {std::pair{"preview", c.preview}, {"thumbnail", c.thumbnail}}) {
            Reply picture = api().Get(file[field].get<std::string>());
            ASSERT_EQ(picture.status, 200u) << field;
            EXPECT_EQ(picture.Header("content-type"), "image/jpeg");
            // The path is made from the picture's digest, so its bytes can never change under it
            // and a client may keep them for good.
            EXPECT_NE(picture.Header("cache-control").find("immutable"), std::string::npos);
            JpegSize got = JpegFrameSize(picture.body);
            EXPECT_EQ(got.width, size.width) << field;
            EXPECT_EQ(got.height, size.height) << field;
            // The size is checked twice, in the frame of the JPEG that was served and in the row
            // the server stored, so the two cannot drift apart unnoticed.
            EXPECT_EQ(PsqlValue("SELECT width || 'x' || height FROM pictures WHERE digest = '" +
                           PictureHex(file[field]) + "'"),
                      std::to_string(size.width) + "x" + std::to_string(size.height));
        }
        // The list is a second way to the same file; it has to give the very thumbnail path that
        // the single file's answer gives.
        Reply list = api().Get("/v1/files?q=" + Encoded(name));
        ASSERT_EQ(list.Json()["files"].size(), 1u);
        EXPECT_EQ(list.Json()["files"][0]["thumbnail"], file["thumbnail"]);
    }
    // A well-formed digest that no picture has is not found, while a text that is no digest at all
    // is a bad request.
    EXPECT_EQ(api().Get("/v1/pictures/sha256:" + std::string(64, 'a')).status, 404u);
    EXPECT_EQ(api().Get("/v1/pictures/nothing").status, 400u);
}

// A picture that cannot be decoded is no reason to refuse the archive: each upload still answers
// 201, and the file then shows null for both pictures.
TEST_F(CatalogueTest, HostileImagesMakeNoPictureAndDoNotFailTheUpload) {
    Account a = api().NewAccount("hostile");
    // The header still promises 200 by 200 pixels while the data ends early, so a decoder that
    // believed the header would read past the end.
    std::string truncatedBmp = BmpImage(200, 200).substr(0, 2000);
    std::string truncatedJpeg = JpegImage(200, 200);
    truncatedJpeg.resize(truncatedJpeg.size() / 3);
    // The sizes aim at arithmetic as well as at memory. 100000 times 100000 is ten thousand
    // million, more than 32 bits hold; 8000 by 8000 is 64 million pixels. A height of 0x80000000
    // read as a signed 32-bit number is the lowest there is, and its negation does not fit the
    // type.
    struct Case {
        const char* label;
        std::string bytes;
        const char* member;
    } cases[] = {
        {"a bad header", "BM" + std::string(300, '\x7f'), "bad.bmp"},
        {"huge dimensions", BmpHeaderOnly(100000, 100000) + std::string(4096, '\1'), "huge.bmp"},
        {"more pixels than allowed", BmpHeaderOnly(8000, 8000) + std::string(4096, '\2'), "wide.bmp"},
        {"a negative height past the limit", BmpHeaderOnly(16, 0x80000000u) + std::string(64, '\3'),
         "flip.bmp"},
        {"a truncated bmp", truncatedBmp, "cut.bmp"},
        {"a truncated jpeg", truncatedJpeg, "cut.jpg"},
        {"a jpeg of noise", std::string("\xFF\xD8\xFF\xE0") + std::string(500, '\x55'), "noise.jpg"},
        {"no picture at all", "plain text", "notes.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string name = UniqueName("hostile") + ".ozf";
        ASSERT_EQ(PutArchive(api(), a, name, ArchiveOf({{c.member, c.bytes}})), 201u);
        nlohmann::json file = api().Get(FileTarget(name)).Json();
        EXPECT_TRUE(file["preview"].is_null()) << file.dump();
        EXPECT_TRUE(file["thumbnail"].is_null()) << file.dump();
    }
    // The server must still answer after the whole series: a decoder that brought it down would
    // show here even if the last upload had been answered.
    EXPECT_EQ(api().Get("/v1/health").status, 200u);
}

TEST_F(CatalogueTest, ArchivesStoredWithoutPicturesGetThemAtStart) {
    Account a = api().NewAccount("before");
    std::string name = UniqueName("older") + ".ozf";
    std::vector<uint8_t> archive = ArchiveOf({{"old.bmp", BmpImage(120, 90, 3)}});
    ASSERT_EQ(PutArchive(api(), a, name, archive), 201u);
    // Drops the seven characters of "sha256:", because the table keys archives by the bare hex.
    std::string digest = api().Get(FileTarget(name)).Json()["digest"].get<std::string>().substr(7);
    // Removes only the link from the archive to its pictures, which leaves the state of an archive
    // stored before it had any. The next line shows that the running server reads this from the
    // database and does not make the pictures again on a mere request.
    Psql("DELETE FROM archive_pictures WHERE archive = '" + digest + "'");
    ASSERT_TRUE(api().Get(FileTarget(name)).Json()["preview"].is_null());

    // A new process over the same blob directory, so it can read the stored archive again and make
    // the pictures from it.
    ServerProcess restarted(s_dir + "/blobs");
    ASSERT_TRUE(restarted.Start()) << restarted.Log();
    Api second(restarted.Port());
    // Polls for up to 30 seconds, because the server may already answer requests while the
    // pictures are still being made.
    EXPECT_TRUE(WaitFor([&] { return second.Get(FileTarget(name)).Json()["preview"].is_string(); },
                        30))
        << restarted.Log();
    nlohmann::json file = second.Get(FileTarget(name)).Json();
    ASSERT_TRUE(file["thumbnail"].is_string());
    JpegSize thumbnail = JpegFrameSize(second.Get(file["thumbnail"].get<std::string>()).body);
    // 120 by 90 scaled by 64/120 is 64 by 48.
    EXPECT_EQ(thumbnail.width, 64u);
    EXPECT_EQ(thumbnail.height, 48u);
}

// Walks ten lists, five orders in both directions, two files at a time. Files that arrive
// meanwhile may or may not be seen, depending on which side of the cursor they land, but no name
// may come twice and each of the nine original files must come once.
TEST_F(CatalogueTest, EveryOrderPagesThroughEveryFileOnceWhileFilesArrive) {
    Account a = api().NewAccount("orders");
    std::string prefix = UniqueName("order");
    std::set<std::string> original;
    // The nine files get few distinct keys: downloads are i % 3, so three files share each value,
    // created falls in pairs by i / 2, and updated has just two values. The ratings all average 3
    // and differ in their number, so the rating order has to come from the count of votes. With
    // pages of two, a group of equal keys is cut by a page's end, which is where a cursor without
    // the name would skip or repeat files.
    for (int i = 0; i < 9; ++i) {
        std::string name = prefix + "-" + std::to_string(10 + i) + ".ozf";
        ASSERT_EQ(api().PutNew(a.token, name).status, 201u);
        original.insert(name);
        // Keys with ties, so that the name must break them.
        Psql("UPDATE files SET downloads = " + std::to_string(i % 3) +
             ", rating_sum = " + std::to_string(3 * (i % 4)) + ", rating_count = " +
             std::to_string(i % 4) + ", created = timestamptz '2020-01-01' + interval '" +
             std::to_string(i / 2) + " days', updated = timestamptz '2021-01-01' + interval '" +
             std::to_string(i % 2) + " hours' WHERE folded = lower('" + name + "')");
    }
    int added = 0;
    for (const char* sort : {"name", "downloads", "rating", "created", "updated"}) {
        for (const char* order : {"asc", "desc"}) {
            SCOPED_TRACE(std::string(sort) + " " + order);
            std::vector<nlohmann::json> seen;
            std::string after;
            // The limit only keeps a cursor that never ends from hanging the test. Nine files and
            // three arrivals in each of the ten walks make 39 at most, or 20 pages.
            for (int page = 0; page < 200; ++page) {
                Reply r = api().Get("/v1/files?limit=2&q=" + Encoded(prefix) + "&sort=" + sort +
                                    "&order=" + order + (after.empty() ? "" : "&after=" + after));
                ASSERT_EQ(r.status, 200u) << r.body;
                nlohmann::json answer = r.Json();
                for (const auto& f : answer["files"])
                    seen.push_back(f);
                // Adds a file after each of the first three pages, between reading a page and
                // using its cursor. Paging by offset would shift here and repeat or lose a file.
                // The counter runs on through all orders, so every new name is fresh and answers
                // 201.
                if (page < 3) {
                    std::string arriving = prefix + "-new" + std::to_string(added++) + ".ozf";
                    ASSERT_EQ(api().PutNew(a.token, arriving).status, 201u);
                }
                if (answer["next"].is_null())
                    break;
                after = answer["next"];
            }
            std::set<std::string> names;
            for (size_t i = 0; i < seen.size(); ++i) {
                std::string name = seen[i]["name"];
                EXPECT_TRUE(names.insert(name).second) << name << " came twice";
                // The first file has no neighbour before it to compare with.
                if (i == 0)
                    continue;
                Key before = KeyOf(seen[i - 1], sort), key = KeyOf(seen[i], sort);
                // Names are compared folded to one case, as the list sorts them; comparing them as
                // written would put capitals before small letters.
                std::string beforeName = FoldAscii(seen[i - 1]["name"].get<std::string>()), folded = FoldAscii(name);
                bool descending = std::string(order) == "desc";
                // The name order follows the direction asked for. In the other orders the
                // direction turns only the key: files with equal keys stay in ascending name order
                // even when descending, and a cursor has to follow the same rule.
                bool inOrder = std::string(sort) == "name"
                                   ? (descending ? beforeName > folded : beforeName < folded)
                               : before == key ? beforeName < folded
                                               : (descending ? key < before : before < key);
                EXPECT_TRUE(inOrder) << seen[i - 1].dump() << " then " << seen[i].dump();
            }
            for (const std::string& name : original)
                EXPECT_EQ(names.count(name), 1u) << name;
        }
    }
}

// A cursor belongs to the sort and direction it was made under. Used with another it must be
// refused, not silently read as a position in the wrong order. An empty sort is refused as well
// and does not mean the default.
TEST_F(CatalogueTest, UnknownOrdersAndForeignCursorsAreRefused) {
    Account a = api().NewAccount("cursor");
    std::string prefix = UniqueName("cursor");
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(api().PutNew(a.token, prefix + std::to_string(i) + ".ozf").status, 201u);
    // Three files and a limit of one guarantee a next page; without one the value would be null
    // and reading it as a string would throw.
    auto next = [&](const std::string& query) {
        return api().Get("/v1/files?limit=1&q=" + Encoded(prefix) + query).Json()["next"]
            .get<std::string>();
    };
    std::string byName = next(""), byDownloads = next("&sort=downloads&order=desc");
    struct Case {
        std::string query;
        const char* named; // a text the refusal must hold
    } cases[] = {
        {"sort=size", "name, downloads, rating, created and updated"},
        {"sort=", "name, downloads, rating, created and updated"},
        {"order=up", "asc or desc"},
        {"sort=downloads&order=desc&after=" + byName, "cursor"},
        {"sort=name&order=desc&after=" + byName, "cursor"},
        {"after=" + byDownloads, "cursor"},
        {"sort=downloads&order=asc&after=" + byDownloads, "cursor"},
        {"sort=downloads&order=desc&after=" + exchange::Base64UrlEncode(std::string("downloads\0desc\0x1\0a.ozf", 24)),
         "cursor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        Reply r = api().Get("/v1/files?" + c.query);
        EXPECT_EQ(r.status, 400u);
        EXPECT_NE(r.Json()["error"].get<std::string>().find(c.named), std::string::npos) << r.body;
    }
    // The same cursor under its own order is accepted, which shows that the refusals above came
    // from the mismatch and not from a broken cursor.
    EXPECT_EQ(api().Get("/v1/files?limit=1&q=" + Encoded(prefix) + "&sort=downloads&order=desc&after=" + byDownloads).status, 200u);
}

TEST_F(CatalogueTest, TheFirstPageCountsExactlyToTenThousandAndEstimatesPast) {
    Account a = api().NewAccount("counter");
    std::string prefix = UniqueName("count");
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(api().PutNew(a.token, prefix + std::to_string(i) + ".ozf").status, 201u);
    nlohmann::json first = api().Get("/v1/files?limit=2&q=" + Encoded(prefix)).Json();
    EXPECT_EQ(first["total"], 3);
    EXPECT_EQ(first["total_is_estimate"], false);
    nlohmann::json second =
        api().Get("/v1/files?limit=2&q=" + Encoded(prefix) + "&after=" + first["next"].get<std::string>()).Json();
    // Only the first page is counted; a page reached by a cursor leaves the total out.
    EXPECT_FALSE(second.contains("total"));

    // Many files straight into the table, one of them with a rare word.
    std::string tag = FoldAscii(UniqueName("bulk"));
    std::string rare = FoldAscii(UniqueName("quokka"));
    // Puts 10050 rows straight into the table, far quicker than uploads and just past the limit of
    // ten thousand. All names hold the tag, and only row 777 has the rare word in its description.
    Psql("INSERT INTO files (folded, name, owner_id, version_id, etag, digest, size, kind,"
         " kind_folded, author, description, updated)"
         " SELECT '" + tag + "-' || n || '.ozf', '" + tag + "-' || n || '.ozf', a.id, 1, 'e' || n,"
         " repeat('0', 64), 1, 'k', 'k', 'Bulk', CASE WHEN n = 777 THEN 'has " + rare +
         " inside' ELSE 'bulk " + tag + "' END, now()"
         " FROM generate_series(1, 10050) n, accounts a WHERE a.folded = lower('" + a.name + "')");
    // Gives the planner fresh statistics after the bulk insert, on which its choice of the index
    // and its row estimates depend.
    Psql("VACUUM ANALYZE files");
    nlohmann::json many = api().Get("/v1/files?limit=1&q=" + Encoded(tag)).Json();
    // The exact number is not checked, since past the limit it is an estimate; it must only stay
    // above ten thousand.
    EXPECT_GE(many["total"].get<int64_t>(), 10001);
    EXPECT_EQ(many["total_is_estimate"], true);

    auto indexScans = [] {
        return std::stol(PsqlValue("SELECT idx_scan FROM pg_stat_user_indexes"
                              " WHERE indexrelname = 'files_search_trgm'"));
    };
    // Read before the search, so that a later rise can be put down to it. PostgreSQL publishes
    // these counters with some delay, which is why the check below polls.
    long scansBefore = indexScans();
    nlohmann::json found = api().Get("/v1/files?q=" + Encoded(rare)).Json();
    ASSERT_EQ(found["files"].size(), 1u);
    EXPECT_EQ(found["files"][0]["name"], tag + "-777.ozf");
    EXPECT_EQ(found["total"], 1);
    EXPECT_TRUE(WaitFor([&] { return indexScans() > scansBefore; }, 10))
        << "the search did not use the trigram index";
    Psql("DELETE FROM files WHERE author = 'Bulk' AND folded LIKE '" + tag + "-%'");
}

// Looks for one file by parts of its name, description and uploader in mixed case, and makes sure
// that a text spanning two fields does not match.
TEST_F(CatalogueTest, SearchFindsSubstringsOfEveryFieldInAnyCaseAndNoneAcrossThem) {
    Account a = api().NewAccount("Seeker");
    std::string word = UniqueName("Lantern");
    std::string name = word + "-Skin.ozf";
    ASSERT_EQ(api().PutNew(a.token, name, "Glows " + word + " Brightly").status, 201u);
    // The two queries with a line break join the end of one field to the start of another. The
    // last two end in the wildcards of SQL's LIKE: taken as a pattern, the word with "_" would
    // match the "-" that follows it in the name, so a result of 0 shows they are searched as plain
    // characters.
    struct Case {
        std::string q;
        size_t found;
    } cases[] = {
        {FoldAscii(word) + "-skin", 1},          // the name, in another case
        {"GLOWS " + word + " bright", 1},        // the description
        {word + " brightly", 1},
        {a.name.substr(2), 1},                   // the uploader (with the word, below)
        {"brightly\ntester", 0},                 // the end of one field and the start of another
        {"skin.ozf\nglows", 0},
        {word + "_", 0},                         // no pattern characters
        {word + "%", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.q);
        std::string query = "/v1/files?q=" + Encoded(c.q);
        if (c.q == a.name.substr(2))
            query += "&kind=Gorvath_skinfile";
        Reply r = api().Get(query);
        ASSERT_EQ(r.status, 200u) << r.body;
        // Counts only the file made here, since another file in the catalogue may match the same
        // text.
        size_t matching = 0;
        nlohmann::json answer = r.Json();
        for (const auto& f : answer["files"])
            matching += f["name"] == name ? 1 : 0;
        EXPECT_EQ(matching, c.found) << r.body;
    }
}

TEST_F(CatalogueTest, RatingsAreOnePerAccountAndOrderByTheirLowerBound) {
    Account owner = api().NewAccount("rated");
    std::vector<Account> raters;
    for (int i = 0; i < 3; ++i)
        raters.push_back(api().NewAccount("rater"));
    std::string prefix = UniqueName("stars");
    std::string one = prefix + "-one.ozf", lone = prefix + "-lone.ozf", many = prefix + "-many.ozf";
    for (const std::string& name : {one, lone, many})
        ASSERT_EQ(api().PutNew(owner.token, name).status, 201u);
    HttpClient& c = api().Client();
    auto rate = [&](const Account& who, const std::string& name, const std::string& body) {
        return c.Send("PUT", FileTarget(name, "/rating"), body, Bearer(who.token));
    };
    auto stars = [](int n) { return nlohmann::json{{"value", n}}.dump(); };

    Reply first = rate(raters[0], one, stars(5));
    ASSERT_EQ(first.status, 200u) << first.body;
    EXPECT_EQ(first.Json()["rating"], 5.0);
    EXPECT_EQ(first.Json()["ratings"], 1);
    // The expected scores fit 1 + 4w, where w is the lower end of the 95% Wilson interval for the
    // mean star moved from 1..5 to 0..1. One vote of 5 gives w = 1 / (1 + 1.96 * 1.96) = 0.2065
    // and so 1.8262. Votes of 3 and 4 give a share of 0.625 over two votes, w = 0.1417 and a score
    // of 1.5668.
    EXPECT_NEAR(first.Json()["score"].get<double>(), 1.8262, 1e-3);
    // A second vote from the same account takes the place of its first: the count stays 1 and the
    // mean is 3, not 4.
    Reply replaced = rate(raters[0], one, stars(3));
    EXPECT_EQ(replaced.Json()["rating"], 3.0);
    EXPECT_EQ(replaced.Json()["ratings"], 1);
    Reply second = rate(raters[1], one, stars(4));
    EXPECT_EQ(second.Json()["rating"], 3.5);
    EXPECT_EQ(second.Json()["ratings"], 2);
    EXPECT_NEAR(second.Json()["score"].get<double>(), 1.5668, 1e-3);

    // Each refusal has its own status: the uploader may not rate the file (403), a request without
    // a token is 401, and a name with no file is 404.
    EXPECT_EQ(rate(owner, one, stars(5)).status, 403u);
    EXPECT_EQ(c.Send("PUT", FileTarget(one, "/rating"), stars(5)).status, 401u);
    EXPECT_EQ(rate(raters[0], prefix + "-none.ozf", stars(5)).status, 404u);
    for (const char* bad : {R"({"value": 0})", R"({"value": 6})", R"({"value": 3.5})",
                            R"({"value": "4"})", R"({})", "[4]", "four"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(rate(raters[0], one, bad).status, 400u);
    }
    // None of the refused bodies may have left a trace, so the two votes still stand.
    EXPECT_EQ(api().Get(FileTarget(one)).Json()["ratings"], 2);

    EXPECT_EQ(c.Send("DELETE", FileTarget(one, "/rating"), "", Bearer(raters[1].token)).status, 204u);
    // Taking back a rating that is already gone is 404, so a repeated delete does not answer like
    // the first.
    EXPECT_EQ(c.Send("DELETE", FileTarget(one, "/rating"), "", Bearer(raters[1].token)).status, 404u);
    nlohmann::json after = api().Get(FileTarget(one)).Json();
    EXPECT_EQ(after["ratings"], 1);
    EXPECT_EQ(after["rating"], 3.0);

    // One five-star vote does not top three four-star ones.
    ASSERT_EQ(rate(raters[0], lone, stars(5)).status, 200u);
    // By the same formula three votes of 4 score about 2.02, the single 5 scores 1.83 and the
    // single 3 left on the first file 1.22, which gives the ranking below.
    for (const Account& r : raters)
        ASSERT_EQ(rate(r, many, stars(4)).status, 200u);
    nlohmann::json ranked = api().Get("/v1/files?sort=rating&order=desc&q=" + Encoded(prefix)).Json();
    ASSERT_EQ(ranked["files"].size(), 3u);
    EXPECT_EQ(ranked["files"][0]["name"], many);
    EXPECT_EQ(ranked["files"][1]["name"], lone);
    EXPECT_EQ(ranked["files"][2]["name"], one);
}

// An account reads back its own rating of a file, and none before it rated or once it took the
// rating back; a file it may not see is not there for it.
TEST_F(CatalogueTest, AnAccountReadsItsOwnRating) {
    Account owner = api().NewAccount("rated");
    Account rater = api().NewAccount("rater");
    Account other = api().NewAccount("rater");
    std::string name = UniqueName("mine") + ".ozf";
    ASSERT_EQ(api().PutNew(owner.token, name).status, 201u);
    HttpClient& c = api().Client();
    auto own = [&](const std::string& token, const std::string& file) {
        // An empty token sends no authorization header at all, which is a different case from the
        // unknown token tried below.
        return c.Send("GET", FileTarget(file, "/rating"), "", token.empty() ? Headers{} : Bearer(token));
    };
    // Having no rating is an answer of 200 with a null value, not a 404. The checks are EXPECT
    // because an ASSERT returns without a value, which a lambda that gives one cannot do.
    auto value = [&](const Account& who) {
        Reply r = own(who.token, name);
        EXPECT_EQ(r.status, 200u) << r.body;
        EXPECT_EQ(r.Json().size(), 1u) << r.body;
        EXPECT_EQ(r.Header("cache-control"), "private, no-store") << "one account's own";
        return r.Json()["value"];
    };

    EXPECT_TRUE(value(rater).is_null());
    ASSERT_EQ(c.Send("PUT", FileTarget(name, "/rating"), R"({"value": 4})", Bearer(rater.token)).status,
              200u);
    EXPECT_EQ(value(rater), 4);
    EXPECT_TRUE(value(other).is_null()) << "each account sees its own";
    EXPECT_TRUE(value(owner).is_null());
    ASSERT_EQ(c.Send("PUT", FileTarget(name, "/rating"), R"({"value": 2})", Bearer(rater.token)).status,
              200u);
    EXPECT_EQ(value(rater), 2);
    ASSERT_EQ(c.Send("DELETE", FileTarget(name, "/rating"), "", Bearer(rater.token)).status, 204u);
    EXPECT_TRUE(value(rater).is_null());

    Reply anonymous = own("", name);
    EXPECT_EQ(anonymous.status, 401u);
    EXPECT_EQ(own("not-a-token", name).status, 401u);
    EXPECT_EQ(own(rater.token, UniqueName("none") + ".ozf").status, 404u);
    // The control character makes the name invalid, so it is refused with 400 before it can count
    // as a file that is not there.
    EXPECT_EQ(own(rater.token, "bad\x01name.ozf").status, 400u);

    // Hidden by the moderators: gone for the rater, still there for its owner.
    ASSERT_EQ(c.Send("PUT", FileTarget(name, "/rating"), R"({"value": 5})", Bearer(rater.token)).status,
              200u);
    Psql("UPDATE files SET hidden_reason = 'withheld for the test' WHERE name = '" + name + "'");
    Reply hidden = own(rater.token, name);
    EXPECT_EQ(hidden.status, 404u);
    // A hidden file gives the words used for a name that does not exist, so the answer does not
    // reveal that the file is there.
    EXPECT_EQ(hidden.Json()["error"], "There is no file of this name on the exchange.");
    EXPECT_TRUE(value(owner).is_null());
}

// Two puts under one name make two versions, listed newest first. The first record had no Changes
// value, which shows as null and not as an empty text.
TEST_F(CatalogueTest, VersionsTellTheirSizeDigestUploaderAndChanges) {
    Account a = api().NewAccount("versioner");
    std::string name = UniqueName("history") + ".ozf";
    std::vector<uint8_t> firstArchive = SmallArchive(name + "first");
    std::vector<uint8_t> secondArchive = SmallArchive(name + "second, a little longer");
    ASSERT_EQ(PutArchive(api(), a, name, firstArchive), 201u);
    ASSERT_EQ(PutArchive(api(), a, name, secondArchive,
                         {{"FileDataType", "Gorvath_skinfile"}, {"Changes", "Fixed the logo"}}),
              200u);
    Reply r = api().Get(FileTarget(name, "/versions"));
    ASSERT_EQ(r.status, 200u);
    nlohmann::json versions = r.Json()["versions"];
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0]["changes"], "Fixed the logo");
    EXPECT_TRUE(versions[1]["changes"].is_null());
    // In the order of the list, newest first, so index i picks the bytes that version must give
    // back.
    const std::vector<uint8_t>* archives[] = {&secondArchive, &firstArchive};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(versions[i]["uploader"], a.name);
        EXPECT_EQ(versions[i]["size"], archives[i]->size());
        EXPECT_TRUE(versions[i]["created"].is_string());
        Reply bytes = api().Get(versions[i]["archive"].get<std::string>());
        ASSERT_EQ(bytes.status, 200u);
        EXPECT_EQ(bytes.body, AsString(*archives[i]));
        EXPECT_EQ(versions[i]["archive"], "/v1/blobs/" + versions[i]["digest"].get<std::string>());
    }
}

// Fetching a file's pictures, whole, in part or asked whether they changed, downloads nothing:
// its downloads stay as they were, while its archive's download counts.
TEST_F(CatalogueTest, APictureFetchedIsNoDownloadOfItsFile) {
    Account a = api().NewAccount("looker");
    std::string pictured = UniqueName("looked at") + ".ozf", other = UniqueName("fetched") + ".ozf";
    ASSERT_EQ(PutArchive(api(), a, pictured, ArchiveOf({{"face.bmp", BmpImage(90, 90, 4)}})), 201u);
    ASSERT_EQ(api().PutNew(a.token, other).status, 201u);
    nlohmann::json file = api().Get(FileTarget(pictured)).Json();
    ASSERT_TRUE(file["preview"].is_string() && file["thumbnail"].is_string()) << file.dump();
    for (const char* field : {"preview", "thumbnail"}) {
        const std::string path = file[field].get<std::string>();
        const std::string tag = api().Get(path).Header("etag");
        ASSERT_FALSE(tag.empty()) << field;
        // The four ways to ask: whole, a range, with the current tag, and a range with a tag that
        // does not match. They may answer 200, 206 or 304; which one is not the point here, only
        // that none is counted.
        const Headers asked[] = {{}, {{"Range", "bytes=0-9"}}, {{"If-None-Match", tag}},
                                 {{"Range", "bytes=5-"}, {"If-None-Match", "\"other\""}}};
        for (const Headers& headers : asked) {
            Reply r = api().Get(path, headers);
            EXPECT_TRUE(r.status == 200 || r.status == 206 || r.status == 304)
                << field << ": " << r.status;
        }
    }
    // Counts are written once a second, in the order they were made: once the other file's
    // download shows, the pictures' fetches would too.
    ASSERT_EQ(api().Get(FileTarget(other, "/archive")).status, 200u);
    // Without this wait the zero below would prove nothing, as it could be read before any count
    // was written.
    ASSERT_TRUE(WaitFor([&] { return api().Get(FileTarget(other)).Json()["downloads"] == 1; }, 10));
    EXPECT_EQ(api().Get(FileTarget(pictured)).Json()["downloads"], 0);
    ASSERT_EQ(api().Get(FileTarget(pictured, "/archive")).status, 200u);
    // The control for the zero above: the same file does count when its archive is fetched, and
    // the total is 1 with none of the eight picture requests in it.
    EXPECT_TRUE(WaitFor([&] { return api().Get(FileTarget(pictured)).Json()["downloads"] == 1; }, 10));
}

// A list page is kept a moment in memory, but a write this instance answers (a new file, a
// rating) is seen in the very next list.
TEST_F(CatalogueTest, AListRightAfterAWriteShowsIt) {
    Account owner = api().NewAccount("kept"), rater = api().NewAccount("keptrater");
    std::string prefix = UniqueName("keptlist");
    const std::string first = prefix + "-a.ozf", second = prefix + "-b.ozf";
    ASSERT_EQ(api().PutNew(owner.token, first).status, 201u);
    const std::string byName = "/v1/files?q=" + Encoded(prefix);
    const std::string byRating = byName + "&sort=rating&order=desc";
    auto names = [&](const std::string& target) {
        std::vector<std::string> listed;
        const nlohmann::json answer = api().Get(target).Json();
        for (const auto& f : answer["files"])
            listed.push_back(f["name"]);
        return listed;
    };
    // This request also fills the memory with a page of one file, so the next list would come out
    // stale if the put did not discard it.
    ASSERT_EQ(names(byName), std::vector<std::string>{first});
    ASSERT_EQ(api().PutNew(owner.token, second).status, 201u);
    EXPECT_EQ(names(byName), (std::vector<std::string>{first, second}));
    // With no ratings the two files tie and stand in ascending name order although the list is
    // descending. Asking now also keeps this page in memory before the rating changes it.
    EXPECT_EQ(names(byRating), (std::vector<std::string>{first, second}));
    Reply rated = api().Client().Send("PUT", FileTarget(second, "/rating"),
                                      nlohmann::json{{"value", 5}}.dump(), Bearer(rater.token));
    ASSERT_EQ(rated.status, 200u) << rated.body;
    // The one rating breaks the tie and turns the order round, which the page kept a moment ago
    // would not show.
    EXPECT_EQ(names(byRating), (std::vector<std::string>{second, first}));
}
