/*
 * Checks the per-thread linear congruential generator by replaying it in Expected and comparing
 * each draw with the replayed sequence from a known state. The Random fixture seeds to 1 before
 * every test. SeedFromClock also installs a clock whose tick is a static the test sets and
 * restores the previous clock afterwards, so a clock-seeded state can be predicted from the tick
 * plus RandomSeedCounter.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "clock.h"
#include "text.h"

namespace zanvo {
namespace {

// The generator written out again, to predict the library's draws.
struct Expected {
  uint32_t state;
  // State times 214013 plus 2531011, modulo 2^32, then bits 16 to 30, so each raw draw is in
  // 0..32767. From state 1: 214013 + 2531011 = 2745024, and 2745024 >> 16 is 41.
  int32_t Raw() {
    state = state * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & 0x7FFF);
  }
};

std::vector<int32_t> Draws(uint32_t state, int n) {
  Expected e{state};
  std::vector<int32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(e.Raw());
  return out;
}

std::vector<int32_t> Drawn(int n) {
  std::vector<int32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(RandomNumber());
  return out;
}

class Random : public testing::Test {
 protected:
  void SetUp() override { SeedRandom(1); }  // the state a thread starts with
};

TEST_F(Random, StartsFromStateOne) {
  std::vector<int32_t> want = Draws(1, 8);
  EXPECT_EQ(want[0], 41);
  EXPECT_EQ(want[1], 18467);
  EXPECT_EQ(want[2], 6334);
  EXPECT_EQ(Drawn(8), want);
}

TEST_F(Random, EveryNewThreadStartsAtOne) {
  SeedRandom(12345);
  std::vector<int32_t> inThread;
  // The new thread's thread_local state starts at 1, whatever this thread seeded.
  std::thread t([&] { inThread = Drawn(3); });
  t.join();
  EXPECT_EQ(inThread, Draws(1, 3));
  EXPECT_EQ(Drawn(3), Draws(12345, 3));  // this thread's state was not touched
}

TEST_F(Random, Bounds) {
  EXPECT_EQ(RandomNumber(0, 99999), 41);  // what the editor's first draw gives
  SeedRandom(1);
  EXPECT_EQ(RandomNumber(5, 5), 5);    // equal bounds draw nothing
  EXPECT_EQ(RandomNumber(-3, -9), 0);  // both count as 0
  EXPECT_EQ(RandomNumber(), 41);

  struct Case {
    int32_t low, high;
    // span is range + 1, with range being hi - lo capped at 2147483646. For 0..2147483647 this
    // gives span 2147483647, so range + 1 never overflows int32.
    int32_t lo, span;  // expected: lo + raw % span
  } cases[] = {
      {10, 3, 3, 8},  // swapped
      {3, 10, 3, 8},
      {-5, 2, 0, 3},
      {0, 99999, 0, 100000},
      {7, 2147483647, 7, 2147483641},
      {0, 2147483647, 0, 2147483647},
      {1, 2, 1, 2},
  };
  for (const Case& c : cases) {
    SeedRandom(777);
    Expected e{777};
    for (int i = 0; i < 50; ++i) {
      int32_t got = RandomNumber(c.low, c.high);
      ASSERT_EQ(got, c.lo + e.Raw() % c.span) << c.low << ".." << c.high << " draw " << i;
    }
  }
}

TEST_F(Random, OneBoundGiven) {
  Expected e{1};
  // With high left at its default, the range far exceeds 32767, so the modulo leaves the raw draw
  // unchanged: the result is 7 + raw. A low of -7 counts as 0.
  EXPECT_EQ(RandomNumber(7), 7 + e.Raw());
  EXPECT_EQ(RandomNumber(-7), e.Raw());
}

TEST_F(Random, SeedSetsTheState) {
  SeedRandom(-1);
  EXPECT_EQ(Drawn(3), Draws(0xFFFFFFFFu, 3));
  SeedRandom(0);
  EXPECT_EQ(Drawn(3), Draws(0, 3));
}

class SeedFromClock : public Random {
 protected:
  static uint32_t Tick() { return tick; }
  void TearDown() override { SetClock(saved_); }
  static inline uint32_t tick = 1000;
  // Initialised during construction, before SetUp, so the fake clock is in place for the whole
  // test. It holds what SetClock returned, which TearDown passes back.
  Clock saved_ = SetClock(Clock{Tick, StandardClock().localTime});
};

TEST_F(SeedFromClock, TickPlusCounterAndTheCounterGrows) {
  tick = 1000;
  for (int call = 0; call < 3; ++call) {
    int32_t counter = RandomSeedCounter();
    uint32_t seed = tick + static_cast<uint32_t>(counter);
    SeedRandom();
    EXPECT_EQ(Drawn(4), Draws(seed, 4)) << "call " << call;
    // The counter grows by the seed's low byte plus 100. For example, with tick 1000 and a counter
    // of 0 the seed is 1000, and the counter becomes 232 + 100 = 332.
    EXPECT_EQ(RandomSeedCounter(), counter + static_cast<int32_t>(seed % 256) + 100) << "call " << call;
  }
}

TEST_F(SeedFromClock, TwoSeedingsInOneTickDiffer) {
  tick = 5;
  SeedRandom();
  std::vector<int32_t> first = Drawn(4);
  SeedRandom();
  EXPECT_NE(Drawn(4), first);
}

TEST_F(SeedFromClock, TickNearWrapWrapsTheSeed) {
  tick = 0xFFFFFFFFu;
  int32_t counter = RandomSeedCounter();
  SeedRandom();
  // Tick plus counter wraps modulo 2^32 as uint32.
  EXPECT_EQ(Drawn(2), Draws(0xFFFFFFFFu + static_cast<uint32_t>(counter), 2));
}

// Uses the real clock, so both seedings may fall in one tick. The test then relies on the counter,
// which grows by at least 100, to move the seed.
TEST(SeedRandomStandardClock, ChangesTheSequence) {
  SeedRandom();
  std::vector<int32_t> a = Drawn(4);
  SeedRandom();
  EXPECT_NE(Drawn(4), a);  // the counter alone moves the seed on
}

}  // namespace
}  // namespace zanvo
