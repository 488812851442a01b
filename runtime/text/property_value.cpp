/*
 * Reads a property Value through a fallback chain: AsBool and AsColour are built on AsInt, so a
 * colour reads as its packed number and every alternative not handled gives 0, false or an empty
 * text.
 */
#include "property_value.h"

#include <algorithm>

namespace zanvo {

int32_t AsInt(const Value& v) {
  if (auto* i = std::get_if<int32_t>(&v)) return *i;
  if (auto* b = std::get_if<bool>(&v)) return *b;
  if (auto* c = std::get_if<Colour>(&v)) return static_cast<int32_t>(c->bgr);
  return 0;
}

bool AsBool(const Value& v) {
  if (auto* b = std::get_if<bool>(&v)) return *b;
  return AsInt(v) != 0;
}

Text AsText(const Value& v) {
  if (auto* t = std::get_if<Text>(&v)) return *t;
  // Built from c_str, so the text stops at the block's first zero byte.
  if (auto* b = std::get_if<Bytes>(&v)) return Text(b->str().c_str());
  return Text();
}

Colour AsColour(const Value& v) { return Colour{static_cast<uint32_t>(AsInt(v))}; }

int32_t ClampInt(int64_t v, int64_t lo, int64_t hi) { return static_cast<int32_t>(std::clamp(v, lo, hi)); }

}  // namespace zanvo
