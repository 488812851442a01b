/*
 * Keeps an undo and redo list of steps, each a set of value changes, with done_ dividing the
 * undoable steps from the redoable ones. Record drops no-op changes, then either merges into the
 * last step when a burst continues, or cuts the redo tail and appends, then trims to the step and
 * picture-byte bounds. Undo and Redo only move done_ and return the step for the caller to apply.
 */
#include "history.h"

#include <algorithm>
#include <unordered_set>

namespace zanvo {
namespace {

// A missing value compares as this default Value, so null and an empty Value count as equal.
const Value kNothing;

const Value& Of(const HeldValue& v) { return v ? *v : kNothing; }

void DropUnchanged(Step& step) {
  std::erase_if(step, [](const Change& c) { return SameValue(c.before, c.after); });
}

void CountBlock(const HeldValue& v, std::unordered_set<const Value*>& seen, size_t& total) {
  // Blocks are counted once by address, so a picture that is one step's after and the next step's
  // before adds its size once.
  if (!v || !seen.insert(v.get()).second) return;
  if (const Bytes* b = std::get_if<Bytes>(v.get())) total += b->size();
}

}  // namespace

bool SameValue(const HeldValue& a, const HeldValue& b) { return a == b || Of(a) == Of(b); }

void History::Record(Step step, int burst, int64_t nowMs) {
  DropUnchanged(step);
  if (step.empty()) return;
  // Joining also needs done_ at the end, no undo since, and a time not earlier than the last; a
  // clock going backwards starts a new step.
  const bool joins = burst != 0 && burst == burst_ && done_ == steps_.size() && done_ > 0 &&
                     nowMs - lastMs_ <= limits_.burstGapMs && nowMs >= lastMs_;
  // Burst and time are kept even for a new step, so the next record can join it.
  burst_ = burst;
  lastMs_ = nowMs;
  if (joins) {
    Merge(std::move(step));
    return;
  }
  // Recording after undoing throws away the steps that could have been redone.
  steps_.resize(done_);
  steps_.push_back(std::move(step));
  done_ = steps_.size();
  Bound();
}

// Typing back what was there leaves the burst's step without changes: then it goes.
void History::Merge(Step step) {
  Step& last = steps_.back();
  for (Change& c : step) {
    // A key already in the step keeps its first before and takes the new after; a new key is
    // appended.
    auto same = std::find_if(last.begin(), last.end(), [&](const Change& l) { return l.key == c.key; });
    if (same == last.end())
      last.push_back(std::move(c));
    else
      same->after = std::move(c.after);
  }
  DropUnchanged(last);
  if (last.empty()) {
    steps_.pop_back();
    done_ = steps_.size();
    // So the next record with the same burst starts a fresh step instead of joining an older one.
    burst_ = 0;
  }
}

// The oldest steps go first, until both bounds hold; the newest step goes too when its
// pictures alone are over the bound.
void History::Bound() {
  // Example: 101 steps with the default limit of 100 drop the first one.
  size_t drop = steps_.size() > limits_.steps ? steps_.size() - limits_.steps : 0;
  steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(drop));
  while (!steps_.empty() && PictureBytes() > limits_.pictureBytes) steps_.erase(steps_.begin());
  done_ = steps_.size();
  if (steps_.empty()) burst_ = 0;
}

const Step* History::Undo() {
  if (!CanUndo()) return nullptr;
  // Even after a redo brings done_ back to the end, the next record starts its own step.
  burst_ = 0;
  // The pointer is into steps_, so it is valid only until the next Record.
  return &steps_[--done_];
}

const Step* History::Redo() {
  if (!CanRedo()) return nullptr;
  burst_ = 0;
  return &steps_[done_++];
}

size_t History::PictureBytes() const {
  std::unordered_set<const Value*> seen;
  size_t total = 0;
  for (const Step& s : steps_)
    for (const Change& c : s) {
      CountBlock(c.before, seen, total);
      CountBlock(c.after, seen, total);
    }
  return total;
}

}  // namespace zanvo
