// tuv_rand: a seed gives one sequence, the same on every platform (this file
// runs under Node as wasm too, against the same pinned numbers); ranges are
// inclusive, covered and never left; floats stay in [0, 1).
#include "util/tuv_rand.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

namespace {

std::vector<int> draws(unsigned seed, int n, int lo, int hi) {
    tuv_rand_seed(seed);
    std::vector<int> out;
    for (int i = 0; i < n; i++) out.push_back(tuv_rand_int(lo, hi));
    return out;
}

} // namespace

TEST(RandNumbers, ASeedGivesOneSequenceOnEveryPlatform) {
    EXPECT_EQ(draws(42, 8, 0, 999), draws(42, 8, 0, 999));
    EXPECT_NE(draws(42, 8, 0, 999), draws(43, 8, 0, 999));
    // pinned: a browser build that reduced differently would break a seeded level
    EXPECT_EQ(draws(42, 8, 0, 999), (std::vector<int>{542, 67, 876, 414, 26, 335, 620, 924}));
    tuv_rand_seed(7);
    EXPECT_EQ(tuv_rand_float(), 1280240 / 16777216.0f);
}

TEST(RandNumbers, IntegersCoverTheirRangeAndNoMore) {
    struct {
        int lo, hi;
    } ranges[] = {{1, 6}, {-3, 3}, {0, 1}, {INT_MAX - 2, INT_MAX}, {INT_MIN, INT_MIN + 2}};
    for (auto &r : ranges) {
        SCOPED_TRACE(std::to_string(r.lo) + ".." + std::to_string(r.hi));
        std::set<int> seen;
        for (int v : draws(1, 2000, r.lo, r.hi)) {
            ASSERT_GE(v, r.lo);
            ASSERT_LE(v, r.hi);
            seen.insert(v);
        }
        EXPECT_EQ((long long)seen.size(), (long long)r.hi - r.lo + 1);
    }
    // the whole int range: both signs come
    std::set<bool> negative;
    for (int v : draws(3, 200, INT_MIN, INT_MAX)) negative.insert(v < 0);
    EXPECT_EQ(negative.size(), 2u);
    // an empty or one-value range gives lo, and draws nothing
    const int first = draws(9, 1, 0, 999)[0];
    tuv_rand_seed(9);
    EXPECT_EQ(tuv_rand_int(5, 5), 5);
    EXPECT_EQ(tuv_rand_int(5, -5), 5);
    EXPECT_EQ(tuv_rand_int(0, 999), first);
}

TEST(RandNumbers, FloatsStayBelowOne) {
    tuv_rand_seed(11);
    double sum = 0;
    int low = 0;
    for (int i = 0; i < 20000; i++) {
        float v = tuv_rand_float();
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
        sum += v;
        low += v < 0.1f;
    }
    EXPECT_NEAR(sum / 20000, 0.5, 0.02);
    EXPECT_NEAR(low / 20000.0, 0.1, 0.02);
}
