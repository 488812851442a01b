// Undo and redo of property values: each step holds, for every value it changed, the value
// before and after. Pure, so the steps, the bursts and the bounds are tested natively; the
// editor reads and writes the values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "property_value.h"

namespace zanvo {

// Values are shared: a picture is held once however many steps and the caller name it.
using HeldValue = std::shared_ptr<const Value>;

// One value a step changed; `key` is the caller's name for where the value lives.
struct Change {
  int key = 0;
  HeldValue before, after;
};
using Step = std::vector<Change>;

struct HistoryLimits {
  size_t steps = 100;
  size_t pictureBytes = size_t{64} << 20;  // byte blocks held by the steps, each counted once
  int64_t burstGapMs = 3000;               // a pause this long ends a burst
};

class History {
 public:
  explicit History(HistoryLimits limits = {}) : limits_(limits) {}

  // A new step drops the steps undone. Changes whose value stayed the same are left out, and
  // a step without changes is none (nor does it keep a burst going). With a nonzero `burst` equal to the last step's,
  // within the gap and nothing undone since, the changes join that step instead: its first value before is kept, its
  // value after follows.
  void Record(Step step, int burst, int64_t nowMs);
  // The next change to record starts a step of its own.
  void EndBurst() { burst_ = 0; }

  // The step to take back (show each change's value before) or to do again (each value
  // after), or nothing.
  const Step* Undo();
  const Step* Redo();
  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < steps_.size(); }
  size_t UndoSteps() const { return done_; }
  size_t RedoSteps() const { return steps_.size() - done_; }
  size_t PictureBytes() const;

 private:
  void Merge(Step step);
  void Bound();

  HistoryLimits limits_;
  std::vector<Step> steps_;
  size_t done_ = 0;  // steps_[0, done_) can be undone, the rest redone
  int burst_ = 0;
  int64_t lastMs_ = 0;
};

// Whether two held values are the same value (both missing counts as the same).
bool SameValue(const HeldValue& a, const HeldValue& b);

}  // namespace zanvo
