// The value layer: texts, conversions, rounding, bits, the random generator and the
// clock. Texts end at their first zero byte, positions are 1-based and count bytes, and
// -1 means "not found". Nothing here touches windows, files or the network.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "datetime.h"
#include "value.h"

namespace zanvo {

// The system's rule for texts: a byte 0x80 or above starts a two-byte character.
bool IsLeadByte(unsigned char c);

// ---- Texts ----

Text JoinText(std::initializer_list<Text> parts);
template <class... More>
Text JoinText(const Text& a, const Text& b, const More&... more) {
  return JoinText({a, b, Text(more)...});
}

// Byte-wise and unsigned; a proper prefix is the smaller. Gives -1, 0 or 1.
int CompareText(const Text& a, const Text& b);

int TextLength(const Text& text);

// A byte of 0x80 or more starts a two-byte character: no match starts on its second
// byte. ignoreCase folds only A–Z. The position counts from the start of the whole text.
// An empty sought text is never found.
int FindText(const Text& text, const Text& sought, int start = 1, bool ignoreCase = false);
// FindText(text, sought, true) would silently mean start 1: name the start.
int FindText(const Text& text, const Text& sought, bool) = delete;

// Plain bytes: may cut a two-byte character.
Text MidText(const Text& text, int start, int count);

// Replaces up to count occurrences (a negative count: all) from start on; note the flag
// is case-SENSITIVE, the opposite sense of FindText's. Steps over two-byte characters
// like FindText; a lone lead byte reached at the very end is dropped.
constexpr int kAllOccurrences = -1;
Text ReplaceText(const Text& text, const Text& sought, const Text& replacement = Text(), int start = 1,
                 int count = kAllOccurrences, bool caseSensitive = false);
Text ReplaceText(const Text& text, const Text& sought, const Text& replacement, bool caseSensitive);

// ---- Conversions ----

Text ToText(int32_t value);
Text ToText(uint8_t value);
Text ToText(int64_t value);
Text ToText(double value);  // "%.13g"
Text ToText(float value);   // "%.6g"
// "%d年%d月%d日" and then only the time parts that are needed, after clamping.
Text ToText(DateTime value);
Text ToText(const Bytes& value);  // up to the first zero byte
Text ToText(bool value);          // "真" / "假"
Text ToText(const Text& value);
Text ToText(const char* value);  // else a literal would convert to bool

// Full-width digits, signs, letters and spaces count as their ASCII forms; then leading
// white space, one sign and the digits, wrapping around in 32 bits.
int32_t ToInt(const Text& text);
// Truncated toward zero to 64 bits, then the low 32 bits; 0 when it does not fit 64 bits.
int32_t ToInt(double value);
int32_t ToInt(uint8_t value);
int32_t ToInt(int16_t value);
int32_t ToInt(int32_t value);
int32_t ToInt(uint32_t value);
int32_t ToInt(int64_t value);  // low 32 bits
int32_t ToInt(uint64_t value);

Bytes ToBytes(const Text& text);  // without the terminating zero
Bytes ToBytes(const Bytes& bytes);
// A number's bytes, least significant first, as many as its type has.
template <class T, class = std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>>
Bytes ToBytes(T value) {
  unsigned char raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  // Every target of this library is little-endian; a big-endian host would reverse here.
  return Bytes(raw, sizeof(T));
}

Bytes JoinBytes(std::initializer_list<Bytes> parts);
template <class... More>
Bytes JoinBytes(const Bytes& a, const Bytes& b, const More&... more) {
  return JoinBytes({a, b, Bytes(more)...});
}

// ---- Numbers ----

// Halves away from zero, after a nudge of 1e-12 so that 1.005 rounds like the decimal it
// was written as. Negative decimals round to tens, hundreds, ….
double RoundNumber(double x, int decimals = 0);

int32_t ShiftLeft(int32_t value, int32_t count);   // count mod 32
int32_t ShiftRight(int32_t value, int32_t count);  // count mod 32, sign copied in
int32_t BitAnd(int32_t a, int32_t b);

// ---- Random generator (one state per thread, starting at 1) ----

void SeedRandom(int32_t seed);
// Seeds from the tick count plus a counter of this program, so two calls within one
// tick still differ.
void SeedRandom();
// Bounds below 0 count as 0 and are swapped when reversed. Never more than low + 32767.
int32_t RandomNumber(int32_t low = 0, int32_t high = 2147483647);
// The seeding counter, for tests.
int32_t RandomSeedCounter();

// ---- Clock ----

// Local wall-clock time, whole seconds.
DateTime CurrentTime();

}  // namespace zanvo
