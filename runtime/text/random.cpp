#include <utility>

#include "clock.h"
#include "text.h"

namespace zanvo {
namespace {

thread_local uint32_t t_state = 1;
// One per program: the library is linked into each program separately. Only the GUI
// thread seeds, so it needs no lock.
int32_t g_seedCounter = 0;

int32_t DrawRaw() {
  t_state = t_state * 214013u + 2531011u;
  return static_cast<int32_t>((t_state >> 16) & 0x7FFF);
}

}  // namespace

void SeedRandom(int32_t seed) { t_state = static_cast<uint32_t>(seed); }

void SeedRandom() {
  uint32_t sum = CurrentClock().tickCount() + static_cast<uint32_t>(g_seedCounter);
  t_state = sum;
  g_seedCounter = static_cast<int32_t>(static_cast<uint32_t>(g_seedCounter) + (sum & 0xFF) + 100u);
}

int32_t RandomNumber(int32_t low, int32_t high) {
  int32_t lo = low > 0 ? low : 0;
  int32_t hi = high > 0 ? high : 0;
  if (lo > hi) std::swap(lo, hi);
  if (lo == hi) return lo;
  int32_t range = hi - lo < 2147483646 ? hi - lo : 2147483646;
  return lo + DrawRaw() % (range + 1);
}

int32_t RandomSeedCounter() { return g_seedCounter; }

}  // namespace zanvo
