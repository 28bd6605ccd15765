// The sign-in limit over a clock of the test's own.
#include "SignInLimiter.h"

#include <gtest/gtest.h>

using exchange::SignInLimiter;
using namespace std::chrono_literals;

namespace {

struct LimiterTest : ::testing::Test {
    SignInLimiter limiter;
    SignInLimiter::Clock::time_point now = SignInLimiter::Clock::time_point() + 1000h;

    void Fail(const std::string& address, const std::string& name, int times = 1) {
        for (int i = 0; i < times; ++i)
            limiter.RecordFailure(address, name, now);
    }
};

} // namespace

TEST_F(LimiterTest, FiveFailuresForANameLockThatAddressOutForThatName) {
    Fail("192.0.2.1", "alice", 4);
    EXPECT_EQ(limiter.RetryAfter("192.0.2.1", "alice", now), 0);
    Fail("192.0.2.1", "alice");
    EXPECT_EQ(limiter.RetryAfter("192.0.2.1", "alice", now), 15 * 60);
    // Other addresses and other names are not affected.
    EXPECT_EQ(limiter.RetryAfter("192.0.2.2", "alice", now), 0);
    EXPECT_EQ(limiter.RetryAfter("192.0.2.1", "bob", now), 0);
}

TEST_F(LimiterTest, TheWindowPassesOverTheFailures) {
    Fail("a", "n", 2);
    now += 5min;
    Fail("a", "n", 3);
    EXPECT_EQ(limiter.RetryAfter("a", "n", now), 15 * 60 - 5 * 60);
    now += 10min - 1s;
    EXPECT_EQ(limiter.RetryAfter("a", "n", now), 1);
    now += 1s; // the first two have left the window
    EXPECT_EQ(limiter.RetryAfter("a", "n", now), 0);
    Fail("a", "n", 2); // three in the window again, and two more
    EXPECT_EQ(limiter.RetryAfter("a", "n", now), 5 * 60);
}

TEST_F(LimiterTest, MoreThanFiftyFailuresFromOneAddressLockEveryName) {
    for (int i = 0; i < 50; ++i)
        Fail("a", "name" + std::to_string(i));
    EXPECT_EQ(limiter.RetryAfter("a", "fresh", now), 0);
    Fail("a", "name50");
    EXPECT_EQ(limiter.RetryAfter("a", "fresh", now), 15 * 60);
    EXPECT_EQ(limiter.RetryAfter("b", "fresh", now), 0);
    now += 15min;
    EXPECT_EQ(limiter.RetryAfter("a", "fresh", now), 0);
}

TEST(Limiter, AnAddressMayBeAllowedMoreFailures) {
    // A private exchange whose players all come from one address allows it more; the per-name
    // limit stays.
    SignInLimiter limiter(100000, 200);
    auto now = SignInLimiter::Clock::time_point() + 1000h;
    for (int i = 0; i < 200; ++i)
        limiter.RecordFailure("a", "name" + std::to_string(i), now);
    EXPECT_EQ(limiter.RetryAfter("a", "fresh", now), 0);
    limiter.RecordFailure("a", "name200", now);
    EXPECT_EQ(limiter.RetryAfter("a", "fresh", now), 15 * 60);
    SignInLimiter strict(100000, 1); // never below the per-name limit
    for (int i = 0; i < 5; ++i)
        strict.RecordFailure("b", "name" + std::to_string(i), now);
    EXPECT_EQ(strict.RetryAfter("b", "fresh", now), 0);
}

TEST(Limiter, TrackedEntriesStayBounded) {
    SignInLimiter limiter(100);
    auto now = SignInLimiter::Clock::time_point() + 1000h;
    for (int i = 0; i < 1000; ++i) {
        limiter.RecordFailure("addr" + std::to_string(i % 300), "n" + std::to_string(i), now);
        now += 1ms;
    }
    EXPECT_LE(limiter.TrackedEntries(), 200u);
    // The newest failures are the ones kept.
    limiter.RecordFailure("x", "y", now);
    for (int i = 0; i < 4; ++i)
        limiter.RecordFailure("x", "y", now);
    EXPECT_GT(limiter.RetryAfter("x", "y", now), 0);
}

TEST_F(LimiterTest, AttemptsInFlightCountAsFailuresUntilTheyEnd) {
    Fail("a", "n", 3);
    EXPECT_EQ(limiter.Begin("a", "n", now), 0);
    EXPECT_EQ(limiter.Begin("a", "n", now), 0);
    EXPECT_EQ(limiter.Begin("a", "n", now), 1); // five in the window once both fail
    limiter.End("a", "n", now, false);          // one succeeded
    EXPECT_EQ(limiter.Begin("a", "n", now), 0);
    limiter.End("a", "n", now, true);
    limiter.End("a", "n", now, true);
    EXPECT_EQ(limiter.RetryAfter("a", "n", now), 15 * 60);
    EXPECT_EQ(limiter.Begin("b", "n", now), 0);
}

TEST(SignUpLimiterTest, AnAddressCreatesAtMostItsLimitInAnHour) {
    exchange::SignUpLimiter limiter(3);
    auto start = exchange::SignUpLimiter::Clock::time_point() + 1000h;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(limiter.Take("192.0.2.1", start + std::chrono::minutes(i)), 0);
    EXPECT_EQ(limiter.Take("192.0.2.1", start + 10min), 50 * 60); // the first frees at 60 min
    EXPECT_EQ(limiter.Take("192.0.2.2", start + 10min), 0);       // other addresses may
    // An attempt that created no account gives its sign-up back.
    EXPECT_EQ(limiter.Take("192.0.2.3", start), 0);
    limiter.GiveBack("192.0.2.3", start);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(limiter.Take("192.0.2.3", start + 1s), 0);
    EXPECT_GT(limiter.Take("192.0.2.3", start + 1s), 0);
    // An hour after the first, the address may again.
    EXPECT_EQ(limiter.Take("192.0.2.1", start + 60min), 0);
    EXPECT_GT(limiter.Take("192.0.2.1", start + 60min), 0);
}
