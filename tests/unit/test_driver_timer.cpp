// Fixed-step frame timer of tuv_driver, driven by a fake clock.
#include "tuv_driver-private.h"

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
    // 17, 16, 17, then one 17 ms step in three: 3700 steps take 60434 ms
    unsigned total = 0;
    for (unsigned s : sleeps) total += s;
    EXPECT_EQ(total, 60434u);
    EXPECT_EQ(fake_now - 5000, 60434u);
}

// The step's place in the spread is t = (step * 37) * frac, which is not
// periodic in 37 steps: the pattern drifts over hours (at 60 steps a second
// two 17 ms steps in three after a day of uptime) and must stay exact for
// any 64-bit step count, well past where step * 37 leaves an int (day 11) and
// the step count leaves one (day 414). While step * 37 fits a float's
// mantissa the product is rounded to a float, as the pattern is defined (59
// fps parts from exact arithmetic at step 5842, 60 fps at 28342); past that,
// figures from exact rational arithmetic.
TEST(DriverTimerPattern, ExactForAnyStepCount) {
    struct Case {
        int fps;
        unsigned long long first;
        std::vector<int> six;  // lengths of steps first .. first + 5
        long long total;       // ms of steps first .. first + 3699
    };
    const Case cases[] = {
        {60, 0, {17, 16, 17, 16, 16, 17}, 60434},
        {60, 28340, {17, 16, 16, 17, 16, 16}, 61224},
        {59, 5840, {17, 16, 16, 17, 17, 17}, 62704},
        {60, 57024000ull, {16, 17, 17, 16, 17, 17}, 61666},  // day 11
        {60, 2147483645ull, {17, 16, 17, 17, 16, 17}, 60435},  // across 2^31
        {60, 1000000000001ull, {17, 17, 16, 17, 17, 16}, 61667},
        {59, 2147483645ull, {17, 17, 17, 17, 16, 17}, 62650},
        {144, 1000000000001ull, {7, 6, 7, 7, 7, 7}, 25694},
        {30, 1000000000001ull, {33, 34, 33, 33, 34, 33}, 123333},
        {7, 2147483645ull, {143, 143, 143, 143, 142, 143}, 528572},
    };
    for (const Case &c : cases) {
        std::vector<int> six;
        long long total = 0;
        for (unsigned long long f = c.first; f < c.first + 3700; f++) {
            int len = _driver_timer_step_len(c.fps, f);
            if (f < c.first + 6) six.push_back(len);
            total += len;
        }
        EXPECT_EQ(six, c.six) << c.fps << " fps from step " << c.first;
        EXPECT_EQ(total, c.total) << c.fps << " fps from step " << c.first;
    }
    // the last steps a 64-bit count holds
    std::vector<int> last;
    for (unsigned long long f = ~0ull - 6; f < ~0ull; f++) last.push_back(_driver_timer_step_len(60, f));
    EXPECT_EQ(last, (std::vector<int>{17, 17, 16, 17, 17, 16}));
    // whole milliseconds have no spread
    for (int fps : {1, 25, 50, 1000}) EXPECT_EQ(_driver_timer_step_len(fps, 12345678901ull), 1000 / fps);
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
