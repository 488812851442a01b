// The runtime's two value types. Both hold bytes; a missing value and the empty value
// are the same thing, so there is no null state to check. Copies are owned by the
// caller, so nothing leaks and nothing is freed twice.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace zanvo {

// A text: bytes in the system code page (GBK), without the terminating zero.
class Text {
 public:
  Text() = default;
  Text(const char* s) : s_(s ? s : "") {}    // NOLINT: texts come from literals everywhere
  Text(std::string s) : s_(std::move(s)) {}  // NOLINT
  Text(const char* p, size_t n) : s_(p ? std::string(p, n) : std::string()) {}

  const char* c_str() const { return s_.c_str(); }
  const std::string& str() const { return s_; }
  size_t size() const { return s_.size(); }
  bool empty() const { return s_.empty(); }
  unsigned char operator[](size_t i) const { return static_cast<unsigned char>(s_[i]); }

  friend bool operator==(const Text& a, const Text& b) { return a.s_ == b.s_; }
  friend bool operator!=(const Text& a, const Text& b) { return a.s_ != b.s_; }

 private:
  std::string s_;
};

// A byte block: a 32-bit length and that many bytes; may hold zeros.
class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::string b) : b_(std::move(b)) {}
  Bytes(const void* p, size_t n) : b_(p ? std::string(static_cast<const char*>(p), n) : std::string()) {}

  const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(b_.data()); }
  const std::string& str() const { return b_; }
  std::string& str() { return b_; }
  size_t size() const { return b_.size(); }
  bool empty() const { return b_.empty(); }

  friend bool operator==(const Bytes& a, const Bytes& b) { return a.b_ == b.b_; }
  friend bool operator!=(const Bytes& a, const Bytes& b) { return a.b_ != b.b_; }

 private:
  std::string b_;
};

// A date-time: days since 30 December 1899 00:00; the fraction is the time of day.
// Before that day the whole part counts back and the fraction still counts forward
// from midnight (-1.25 is 29 December 1899 06:00), as the platform's date values do.
struct DateTime {
  double days = 0;
};

}  // namespace zanvo
