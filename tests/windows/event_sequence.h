// The (unit, event) pairs handlers saw, compared with an expected table in the manner of
// Wine's ok_sequence: a mismatch names the first step that differs and shows both lists.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <utility>
#include <vector>

#include "window_def.h"

namespace event_sequence {

using Step = std::pair<int, zanvo::EventId>;
using Sequence = std::vector<Step>;

inline std::string Describe(const Sequence& steps) {
  std::ostringstream out;
  for (const Step& s : steps) out << " (" << s.first << ", " << static_cast<int>(s.second) << ")";
  return steps.empty() ? " nothing" : out.str();
}

inline testing::AssertionResult SequenceIs(const Sequence& seen, const Sequence& want) {
  for (size_t i = 0; i < want.size() || i < seen.size(); ++i) {
    if (i < want.size() && i < seen.size() && want[i] == seen[i]) continue;
    return testing::AssertionFailure() << "step " << i << " differs; expected" << Describe(want) << ", saw"
                                       << Describe(seen);
  }
  return testing::AssertionSuccess();
}

inline testing::AssertionResult SequenceIs(const Sequence& seen, std::initializer_list<Step> expected) {
  return SequenceIs(seen, Sequence(expected));
}

// The steps the recording handlers saw, in order: one list for the test program, cleared
// by the tests that read it.
inline Sequence& Seen() {
  static Sequence seen;
  return seen;
}

// The recording handler: notes its (unit, event) and leaves the rest to the runtime.
inline zanvo::Reply Record(const zanvo::Event& e) {
  Seen().emplace_back(e.unit, e.id);
  return zanvo::Reply::None;
}

}  // namespace event_sequence
