// The build must turn UTF-8 source literals into GBK bytes; everything else relies on it.
#include <gtest/gtest.h>
#include <cstring>

TEST(Charset, LiteralsAreGbk) {
  struct Case {
    const char* text;
    const char* bytes;
  };
  const Case cases[] = {
      {"宋体", "\xCB\xCE\xCC\xE5"},
      {"年", "\xC4\xEA"},
      {"by：@", "by\xA3\xBA@"},
      {"Zanvo", "Zanvo"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.text, c.bytes) << c.bytes;
}
