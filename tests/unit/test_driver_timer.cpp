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
    unsigned total = 0;
    for (unsigned s : sleeps) total += s;
    EXPECT_EQ(total, 60434u);
    EXPECT_EQ(fake_now - 5000, 60434u);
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
