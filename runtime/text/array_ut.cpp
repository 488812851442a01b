/*
 * Tests Array's numbering from 1 and its error 1. With a handler that throws Raised, a bad item
 * number can be caught and inspected. Without the frame's handler, or with one that returns, the
 * process must abort. Each fixture test installs the throwing handler and clears it afterwards.
 */
#include "array.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>

#include "text_ut.h"

namespace zanvo {
namespace {

struct Raised {
  int code;
  Text message;
};

// Throwing lets the test regain control before ItemNumberOutOfRange reaches its abort.
[[noreturn]] void ThrowRaised(int code, const Text& message) { throw Raised{code, message}; }

// Stands in for the frame's FatalError; unset again afterwards so no other test
// inherits it.
class ArrayItemNumber : public ::testing::Test {
 protected:
  void SetUp() override { SetFatalErrorHandler(ThrowRaised); }
  void TearDown() override { SetFatalErrorHandler(nullptr); }
};

TEST_F(ArrayItemNumber, CountsFromOne) {
  Array<Text> names{"a", "b", "c"};
  EXPECT_EQ(3, names.size());
  EXPECT_EQ(Text("a"), names[1]);
  EXPECT_EQ(Text("c"), names[3]);
  names[2] = "中";
  EXPECT_EQ(Text("中"), names[2]);
}

TEST_F(ArrayItemNumber, OutsideTheArrayIsError1) {
  const Array<int32_t> sizes{10, 20};
  const Array<int32_t> none;
  // The extremes INT_MIN and INT_MAX and an empty array are refused like any other bad number.
  struct Case {
    const Array<int32_t>* array;
    int number;
  } cases[] = {{&sizes, 0}, {&sizes, 3}, {&sizes, -1}, {&sizes, INT_MIN}, {&sizes, INT_MAX}, {&none, 1}, {&none, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    try {
      (void)(*c.array)[c.number];
      ADD_FAILURE() << "no error";
    } catch (const Raised& r) {
      EXPECT_EQ(1, r.code);
      EXPECT_EQ(Text("数组成员引用下标超出定义范围"), r.message);
    }
  }
}

TEST_F(ArrayItemNumber, WritesOutsideTheArrayChangeNothing) {
  Array<DateTime> times{DateTime{1}};
  // The check runs before the item is reached, so nothing is assigned or appended.
  EXPECT_THROW(times[2] = DateTime{2}, Raised);
  EXPECT_EQ(1, times.size());
  EXPECT_EQ(1, times[1].days);
}

void ReturningHandler(int, const Text&) {}

// An abort, not whatever reading past the items happens to do (a crash, a wrong value).
TEST(ArrayWithoutFrame, ABadItemNumberAbortsTheProcess) {
  for (FatalErrorHandler h : {FatalErrorHandler{nullptr}, FatalErrorHandler{ReturningHandler}}) {
    SCOPED_TRACE(h ? "a handler that returns" : "no handler");
    SetFatalErrorHandler(h);
    Array<int32_t> sizes{1};
    // A death test runs the read in a child process, which must end by SIGABRT even after a
    // returning handler.
    EXPECT_EXIT((void)sizes[2], testing::KilledBySignal(SIGABRT), "");
  }
  SetFatalErrorHandler(nullptr);
}

TEST(Array, CopiesAreIndependentValues) {
  Array<Text> a{"x"};
  Array<Text> b = a;
  b[1] = "y";
  b.push_back("z");
  EXPECT_EQ(Text("x"), a[1]);
  EXPECT_EQ(1, a.size());
  EXPECT_EQ((Array<Text>{"y", "z"}), b);
  b.clear();
  EXPECT_TRUE(b.empty());
}

}  // namespace
}  // namespace zanvo
