// The answers kept in memory (AnswerCache): a moment for list pages, renewed by one asker while
// the others are given the kept one; for good for pictures, bounded by bytes; forgotten at a
// change, answers read before it refused.
#include "AnswerCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace exchange;
using namespace std::chrono_literals;

namespace {

KeptAnswer Body(const std::string& text) {
    return {"application/json", text};
}

std::string Found(AnswerCache& cache, const std::string& key, AnswerCache::Clock::time_point at) {
    auto kept = cache.Find(key, at);
    return kept ? kept->body : "(none)";
}

} // namespace

TEST(AnswerCache, APageHoldsAMomentAndOneAskerRenewsIt) {
    AnswerCache cache(1000ms, 1 << 20);
    const auto t0 = AnswerCache::Clock::now();
    cache.Keep("sort=name", Body("page"), cache.Generation(), t0);
    const struct {
        std::chrono::milliseconds at;
        const char* found;
    } asks[] = {
        {0ms, "page"},      {999ms, "page"},
        {1000ms, "(none)"}, // the first past the moment makes it anew
        {1001ms, "page"},   {1999ms, "page"}, // the others are given the one kept meanwhile
        {2000ms, "(none)"}, // that one took a moment: another makes it
        {2500ms, "page"},
        {3000ms, "(none)"}, {3001ms, "(none)"}, // past three moments, nobody is given it
    };
    for (const auto& ask : asks) {
        SCOPED_TRACE(ask.at.count());
        EXPECT_EQ(Found(cache, "sort=name", t0 + ask.at), ask.found);
    }
    EXPECT_EQ(cache.Size(), 0u);
    EXPECT_EQ(Found(cache, "sort=other", t0), "(none)");

    // Made anew, it holds a moment from then.
    cache.Keep("sort=name", Body("new page"), cache.Generation(), t0 + 3001ms);
    EXPECT_EQ(Found(cache, "sort=name", t0 + 3500ms), "new page");
    EXPECT_EQ(cache.Size(), 1u);
}

TEST(AnswerCache, AChangeForgetsEveryAnswerAndThoseReadBeforeIt) {
    AnswerCache cache(1000ms, 1 << 20);
    const auto t0 = AnswerCache::Clock::now();
    cache.Keep("a", Body("kept"), cache.Generation(), t0);
    const uint64_t readBefore = cache.Generation();
    cache.Forget();
    EXPECT_EQ(Found(cache, "a", t0), "(none)");
    cache.Keep("b", Body("read before the change"), readBefore, t0);
    EXPECT_EQ(Found(cache, "b", t0), "(none)");
    cache.Keep("b", Body("read after"), cache.Generation(), t0);
    EXPECT_EQ(Found(cache, "b", t0), "read after");
    cache.Remove("b");
    EXPECT_EQ(Found(cache, "b", t0), "(none)");
    EXPECT_EQ(cache.Bytes(), 0u);
}

TEST(AnswerCache, PicturesStayUntilTheLeastRecentlyUsedArePushedOut) {
    const size_t maxBytes = 8000;
    AnswerCache cache(0ms, maxBytes); // for good
    const auto t0 = AnswerCache::Clock::now();
    const std::string picture(600, 'p');
    cache.Keep("first", {"image/jpeg", picture}, cache.Generation(), t0);
    for (int i = 0; i < 40; ++i) {
        cache.Keep("other" + std::to_string(i), {"image/jpeg", picture}, cache.Generation(), t0);
        EXPECT_LE(cache.Bytes(), maxBytes);
        // The first, asked for each time, is never the least recently used.
        EXPECT_EQ(Found(cache, "first", t0 + std::chrono::hours(24 * 365)), picture) << i;
    }
    EXPECT_EQ(Found(cache, "other0", t0), "(none)");
    EXPECT_EQ(Found(cache, "other39", t0), picture);
    EXPECT_GE(cache.Size(), 8u);

    // One answer of more than an eighth of the bytes is not kept; keeping a key again replaces it.
    cache.Keep("large", {"image/jpeg", std::string(maxBytes / 8, 'x')}, cache.Generation(), t0);
    EXPECT_EQ(Found(cache, "large", t0), "(none)");
    const size_t before = cache.Size();
    cache.Keep("first", {"image/jpeg", "again"}, cache.Generation(), t0);
    EXPECT_EQ(Found(cache, "first", t0), "again");
    EXPECT_EQ(cache.Size(), before);

    AnswerCache none(0ms, 0);
    none.Keep("a", Body("x"), none.Generation(), t0);
    EXPECT_EQ(Found(none, "a", t0), "(none)");
}
