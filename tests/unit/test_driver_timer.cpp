// Fixed-step frame timer of tuv_driver, driven by a fake clock.
#include "tuv_driver.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace {

unsigned fake_now = 0;
std::vector<unsigned> sleeps;

unsigned fake_ticks() { return fake_now; }
void fake_delay(unsigned ms) {
    sleeps.push_back(ms);
    fake_now += ms;
}

class DriverTimer : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        driver_init();
        fake_now = 5000;
        sleeps.clear();
        _driver_timer_set_clock(fake_ticks, fake_delay);
    }
    void TearDown() override {
        _driver_timer_set_clock(nullptr, nullptr);
        driver_deinit();
    }
};

TEST_F(DriverTimer, OffReturnsZeroWithoutSleeping) {
    EXPECT_EQ(driver_timer_tick(), 0);
    driver_timer_set(60);
    driver_timer_set(0);
    EXPECT_EQ(driver_timer_tick(), 0);
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(DriverTimer, StepLengthsFollowThe37StepPattern) {
    driver_timer_set(60);
    EXPECT_EQ(driver_timer_tick(), 1);  // first tick: one step, no wait
    EXPECT_TRUE(sleeps.empty());
    // every later tick sleeps exactly the length of the step before it
    for (int i = 0; i < 3700; i++) ASSERT_EQ(driver_timer_tick(), 1);
    std::vector<unsigned> first(sleeps.begin(), sleeps.begin() + 6);
    EXPECT_EQ(first, (std::vector<unsigned>{17, 16, 17, 16, 16, 17}));
    // 37 steps take 605 ms (13 of them 17 ms long), whole patterns repeat
    unsigned total = 0;
    for (unsigned s : sleeps) total += s;
    EXPECT_EQ(total, 60500u);
    EXPECT_EQ(fake_now - 5000, 60500u);
}

// The pattern is the same on any day of uptime: the step number is never
// multiplied out (at 60 steps a second, step 37 * n passed INT_MAX on day
// 11 and every step became 17 ms long).
TEST(DriverTimerPattern, SameOnAnyDayOfUptime) {
    const unsigned long long per_day = 60ull * 86400;
    std::vector<int> day0;
    for (int f = 0; f < 37; f++) day0.push_back(_driver_timer_step_len(60, (unsigned long long)f));
    for (unsigned long long day : {1ull, 11ull, 12ull, 25ull, 50ull, 400ull, 100000ull}) {
        unsigned long long first = day * per_day / 37 * 37;  // a pattern's start
        std::vector<int> later;
        for (int f = 0; f < 37; f++) later.push_back(_driver_timer_step_len(60, first + f));
        EXPECT_EQ(later, day0) << "day " << day;
    }
}

// SDL's clock starts again at 0 with every driver_init: the first tick of a
// new run neither sleeps out the old run's time nor catches it up.
TEST_F(DriverTimer, RestartsWithTheDriver) {
    driver_timer_set(60);
    for (int i = 0; i < 180; i++) driver_timer_tick();  // a 3 s run
    driver_deinit();
    driver_init();
    fake_now = 0;  // the clock of the new run
    sleeps.clear();
    driver_timer_set(60);
    EXPECT_EQ(driver_timer_tick(), 1);
    EXPECT_TRUE(sleeps.empty());
    EXPECT_EQ(driver_timer_tick(), 1);
    EXPECT_EQ(sleeps, (std::vector<unsigned>{17}));
}

// Ticks near 2^31 and 2^32 ms (24.8 and 49.7 days): steps keep their length
// across both, with no stall and no burst of catch-up steps.
TEST_F(DriverTimer, KeepsPaceWhereTheClockPassesIntMaxAndWraps) {
    for (unsigned start : {0x7fffff00u, 0xffffff00u}) {
        _driver_timer_set_clock(fake_ticks, fake_delay);
        fake_now = start;
        sleeps.clear();
        driver_timer_set(60);
        for (int i = 0; i < 60; i++) ASSERT_EQ(driver_timer_tick(), 1) << start << " step " << i;
        ASSERT_EQ(sleeps.size(), 59u);
        for (unsigned s : sleeps) EXPECT_TRUE(s == 16 || s == 17) << start << ": " << s;
    }
}

TEST_F(DriverTimer, StallIsCappedNotReplayed) {
    driver_timer_set(60);
    for (int i = 0; i < 10; i++) driver_timer_tick();
    fake_now += 1000;  // the game froze for a second
    sleeps.clear();
    EXPECT_EQ(driver_timer_tick(), 8);
    EXPECT_TRUE(sleeps.empty());
    for (int i = 0; i < 5; i++) EXPECT_EQ(driver_timer_tick(), 1);
    for (unsigned s : sleeps) EXPECT_TRUE(s == 16 || s == 17) << s;
}

TEST_F(DriverTimer, LateFrameCatchesUpWithoutSleeping) {
    driver_timer_set(60);
    driver_timer_tick();
    // the next step was due at +17; steps end at +33, +50 and +66
    fake_now += 50;
    sleeps.clear();
    EXPECT_EQ(driver_timer_tick(), 2);
    fake_now += 17;
    EXPECT_EQ(driver_timer_tick(), 2);
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(DriverTimer, RateChangeTakesEffectOnTheNextStep) {
    driver_timer_set(60);
    driver_timer_tick();
    driver_timer_set(10);
    driver_timer_tick();  // sleeps out the 60-per-second step already due
    driver_timer_tick();
    ASSERT_EQ(sleeps.size(), 2u);
    EXPECT_EQ(sleeps[0], 17u);
    EXPECT_EQ(sleeps[1], 100u);
}

}  // namespace
