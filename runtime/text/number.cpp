#include <cmath>

#include "text.h"

namespace zanvo {
namespace {

// Integer part of y plus one when its fraction is a half or more, after the nudge.
double RoundHalfUp(double y) {
  double whole;
  double fraction = std::modf(y + 1e-12, &whole);
  return fraction >= 0.5 ? whole + 1 : whole;
}

}  // namespace

double RoundNumber(double x, int decimals) {
  if (x == 0) return x;
  double y = std::fabs(x);
  double r;
  if (decimals > 0) {
    double scale = std::pow(10.0, decimals);
    r = RoundHalfUp(y * scale) / scale;
  } else if (decimals < 0) {
    double scale = std::pow(10.0, -static_cast<double>(decimals));
    r = RoundHalfUp(y / scale) * scale;
  } else {
    r = RoundHalfUp(y);
  }
  return x < 0 ? -r : r;
}

int32_t ShiftLeft(int32_t value, int32_t count) {
  return static_cast<int32_t>(static_cast<uint32_t>(value) << (count & 31));
}

int32_t ShiftRight(int32_t value, int32_t count) {
  int s = count & 31;
  // Spelled out so that the sign is copied in on every compiler.
  return value < 0 ? ~(~value >> s) : value >> s;
}

int32_t BitAnd(int32_t a, int32_t b) { return a & b; }

}  // namespace zanvo
