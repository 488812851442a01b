#include "history.h"

#include <gtest/gtest.h>

#include <string>

namespace zanvo {
namespace {

HeldValue Held(Value v) { return std::make_shared<const Value>(std::move(v)); }
HeldValue Num(int32_t n) { return Held(n); }
HeldValue Picture(size_t bytes, char fill) { return Held(Bytes(std::string(bytes, fill))); }

int32_t NumOf(const HeldValue& v) { return std::get<int32_t>(*v); }

// A history of one value under key 1, recorded as the editor does: before is what it was.
struct Track {
  History history;
  HeldValue now = Num(0);
  explicit Track(HistoryLimits l = {}) : history(l) {}
  void Set(int32_t n, int burst = 0, int64_t ms = 0) { Set(Num(n), burst, ms); }
  void Set(HeldValue v, int burst = 0, int64_t ms = 0) {
    history.Record({{1, now, v}}, burst, ms);
    now = std::move(v);
  }
  bool Undo() {
    const Step* s = history.Undo();
    if (s) now = s->front().before;
    return s;
  }
  bool Redo() {
    const Step* s = history.Redo();
    if (s) now = s->front().after;
    return s;
  }
};

TEST(History, UndoesAndRedoesEachStepInTurn) {
  Track t;
  EXPECT_FALSE(t.history.CanUndo());
  EXPECT_FALSE(t.Undo());
  for (int n : {1, 2, 3}) t.Set(n);
  EXPECT_EQ(3u, t.history.UndoSteps());
  for (int expected : {2, 1, 0}) {
    ASSERT_TRUE(t.Undo());
    EXPECT_EQ(expected, NumOf(t.now));
  }
  EXPECT_FALSE(t.Undo());
  for (int expected : {1, 2, 3}) {
    ASSERT_TRUE(t.Redo());
    EXPECT_EQ(expected, NumOf(t.now));
  }
  EXPECT_FALSE(t.Redo());
}

TEST(History, NewStepAfterUndoDropsTheRedoSteps) {
  Track t;
  for (int n : {1, 2, 3}) t.Set(n);
  t.Undo();
  t.Undo();
  EXPECT_EQ(2u, t.history.RedoSteps());
  t.Set(7);
  EXPECT_FALSE(t.history.CanRedo());
  EXPECT_EQ(2u, t.history.UndoSteps());
  t.Undo();
  EXPECT_EQ(1, NumOf(t.now));
}

TEST(History, ValuesThatStayTheSameMakeNoStep) {
  History h;
  h.Record({}, 0, 0);
  h.Record({{1, Num(4), Num(4)}, {2, nullptr, Held(Value())}}, 0, 0);
  EXPECT_FALSE(h.CanUndo());
  h.Record({{1, Num(4), Num(4)}, {2, Held(Text("a")), Held(Text("b"))}}, 0, 0);
  ASSERT_TRUE(h.CanUndo());
  const Step* s = h.Undo();
  ASSERT_EQ(1u, s->size());
  EXPECT_EQ(2, s->front().key);
}

// A burst of typing: the same burst, soon after, without another step between.
TEST(History, BurstsJoinIntoOneStep) {
  struct Case {
    const char* name;
    int secondBurst;
    int64_t secondMs;
    bool stepBetween, undoBetween;
    size_t steps;
  };
  const Case cases[] = {
      {"same burst, soon", 5, 1000, false, false, 1},
      {"same burst, at the gap", 5, 3000, false, false, 1},
      {"same burst, after a pause", 5, 3001, false, false, 2},
      {"another burst", 6, 1000, false, false, 2},
      {"no burst", 0, 1000, false, false, 2},
      {"another step between", 5, 1000, true, false, 3},
      {"undo and redo between", 5, 1000, false, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Track t;
    t.Set(1, 5, 0);
    if (c.stepBetween) t.history.Record({{2, Num(0), Num(1)}}, 0, 10);
    if (c.undoBetween) {
      t.Undo();
      t.Redo();
    }
    t.Set(2, c.secondBurst, c.secondMs);
    EXPECT_EQ(c.steps, t.history.UndoSteps());
    t.Undo();
    EXPECT_EQ(c.steps == 1 ? 0 : 1, NumOf(t.now));
  }
}

TEST(History, BurstKeepsItsFirstValueBeforeAndTakesNewKeys) {
  History h;
  h.Record({{1, Num(0), Num(1)}}, 5, 0);
  h.Record({{1, Num(1), Num(2)}, {2, Num(0), Num(9)}}, 5, 100);
  const Step* s = h.Undo();
  ASSERT_EQ(2u, s->size());
  EXPECT_EQ(0, NumOf((*s)[0].before));
  EXPECT_EQ(2, NumOf((*s)[0].after));
  EXPECT_EQ(9, NumOf((*s)[1].after));
}

TEST(History, BurstTypedBackToWhatWasThereLeavesNoStep) {
  Track t;
  t.Set(1);
  t.Set(2, 5, 0);
  t.Set(1, 5, 100);
  EXPECT_EQ(1u, t.history.UndoSteps());
  t.Set(3, 5, 200);  // a new burst: the last one ended with its step
  EXPECT_EQ(2u, t.history.UndoSteps());
}

TEST(History, KeepsTheNewestHundredSteps) {
  Track t;
  for (int n = 1; n <= 101; ++n) t.Set(n);
  EXPECT_EQ(100u, t.history.UndoSteps());
  while (t.Undo()) {}
  EXPECT_EQ(1, NumOf(t.now));  // the first step, 0 → 1, went
  for (int n = 0; n < 100; ++n) t.Redo();
  EXPECT_EQ(101, NumOf(t.now));
}

// Pictures chain: each step's picture after is the next one's picture before, held once.
TEST(History, PicturesPastTheBoundDropTheOldestStepsAndNothingElse) {
  constexpr size_t kMiB = size_t{1} << 20;
  History h;
  h.Record({{2, Num(0), Num(1)}}, 0, 0);  // a caption changed before any picture
  HeldValue shown = Held(Value());
  HeldValue pictures[8];
  for (int i = 1; i <= 6; ++i) {
    pictures[i] = Picture(10 * kMiB + (i == 6 ? 4 * kMiB : 0), static_cast<char>('a' + i));
    h.Record({{1, shown, pictures[i]}}, 0, 0);
    shown = pictures[i];
  }
  // 64 MiB exactly: everything stays.
  EXPECT_EQ(64 * kMiB, h.PictureBytes());
  EXPECT_EQ(7u, h.UndoSteps());

  pictures[7] = Picture(kMiB, 'z');
  h.Record({{1, shown, pictures[7]}}, 0, 0);
  // Past it: the caption's step and the first picture's go (that alone frees nothing, its
  // picture is the second step's before), then the second's; the rest stays.
  EXPECT_EQ(5u, h.UndoSteps());
  EXPECT_EQ(55 * kMiB, h.PictureBytes());
  const Step* oldest = nullptr;
  while (const Step* s = h.Undo()) oldest = s;
  EXPECT_EQ(pictures[2], oldest->front().before);
}

TEST(History, OnePictureOverTheBoundKeepsNoStep) {
  History h({.pictureBytes = 100});
  h.Record({{1, nullptr, Picture(101, 'p')}}, 0, 0);
  EXPECT_FALSE(h.CanUndo());
  h.Record({{1, nullptr, Picture(100, 'p')}}, 0, 0);
  EXPECT_TRUE(h.CanUndo());
}

}  // namespace
}  // namespace zanvo
