// The exchange's own route table, without a database: which entry each method and target reach,
// the Allow header of a 405, the captured name, and each body's kind and limit from the settings.
#include "Exchange.h"

#include <gtest/gtest.h>

using namespace exchange;

TEST(ExchangeRoutes, PathsMethodsNamesAndBodies) {
    Config config;
    config.maxPutBytes = 1234;
    config.maxArchiveBytes = 56789;
    RouteTable routes = ExchangeRoutes(config);
    using K = BodyKind;
    constexpr auto Found = RouteMatch::Found, Wrong = RouteMatch::WrongMethod,
                   None = RouteMatch::NotFound;
    constexpr uint64_t small = kSmallBodyLimit;
    struct Case {
        Method method;
        const char* target;
        RouteMatch::Kind kind;
        const char* pattern; // the entry reached, when Found
        const char* allowed;
        const char* name;
        BodyKind body;
        uint64_t limit;
    } cases[] = {
        {Method::Post, "/v1/accounts", Found, "/v1/accounts", "POST", "", K::Text, small},
        {Method::Get, "/v1/accounts", Wrong, "", "POST", "", K::Text, small},
        {Method::Post, "/v1/sessions", Found, "/v1/sessions", "POST", "", K::Text, small},
        {Method::Delete, "/v1/sessions/current", Found, "/v1/sessions/current", "DELETE", "",
         K::Text, small},
        {Method::Post, "/v1/blobs", Found, "/v1/blobs", "POST", "", K::File, 56789},
        {Method::Put, "/v1/blobs", Wrong, "", "POST", "", K::Text, small},
        {Method::Get, "/v1/blobs/sha256:ab", Found, "/v1/blobs/{digest}", "GET", "sha256:ab",
         K::Text, small},
        {Method::Get, "/v1/blobs/sha256%3Aab", Found, "/v1/blobs/{digest}", "GET", "sha256%3Aab",
         K::Text, small},
        {Method::Get, "/v1/files?kind=x", Found, "/v1/files", "GET", "", K::Text, small},
        {Method::Put, "/v1/files/Red%20Skin.ozf", Found, "/v1/files/{name}", "GET, PUT",
         "Red Skin.ozf", K::Text, 1234},
        {Method::Get, "/v1/files/a.ozf", Found, "/v1/files/{name}", "GET, PUT", "a.ozf", K::Text,
         small},
        {Method::Delete, "/v1/files/a.ozf", Wrong, "", "GET, PUT", "a.ozf", K::Text, small},
        {Method::Get, "/v1/files/a%2F..%2Fb.ozf/versions", Found, "/v1/files/{name}/versions",
         "GET", "a/../b.ozf", K::Text, small},
        {Method::Get, "/v1/files/a.ozf/archive", Found, "/v1/files/{name}/archive", "GET", "a.ozf",
         K::Text, small},
        {Method::Get, "/v1/health", Found, "/v1/health", "GET", "", K::Text, small},
        {Method::Other, "/v1/health", Wrong, "", "GET", "", K::Text, small},
        {Method::Get, "/v1/files/a.ozf/other", None, "", "", "", K::Text, small},
        {Method::Get, "/v1/files/", None, "", "", "", K::Text, small},
        {Method::Get, "/v2/health", None, "", "", "", K::Text, small},
        {Method::Get, "/", None, "", "", "", K::Text, small},
        {Method::Get, "/v1/health/", None, "", "", "", K::Text, small},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        RouteMatch m = routes.Match(c.method, c.target);
        ASSERT_EQ(m.kind, c.kind);
        if (c.kind == Found) {
            EXPECT_EQ(routes.Pattern(m.index), c.pattern);
            EXPECT_EQ(routes.MethodOf(m.index), c.method);
        }
        EXPECT_EQ(m.allowed, c.allowed);
        EXPECT_EQ(m.name, c.name);
        EXPECT_EQ(routes.Body(m).kind, c.body);
        EXPECT_EQ(routes.Body(m).limit, c.limit);
    }
    EXPECT_FALSE(routes.Match(Method::Get, "/v1/files/a%zz.ozf").nameDecoded);
}
