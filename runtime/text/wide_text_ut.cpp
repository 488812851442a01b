#include "wide_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zanvo {
namespace {

// A small code page: ASCII, 中 and é as GBK writes them, and a best fit that writes
// "e" for ë, as code pages do unless told not to.
bool FakeEncode(std::u16string_view units, std::string& bytes) {
  for (char16_t u : units) {
    if (u < 0x80)
      bytes += static_cast<char>(u);
    else if (u == u'中')
      bytes += "\xD6\xD0";
    else if (u == u'é')
      bytes += "\xA8\xA6";
    else if (u == u'\u00EB')
      bytes += 'e';
    else
      return false;
  }
  return true;
}

std::u16string FakeDecode(std::string_view bytes) {
  std::u16string units;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      units += static_cast<char16_t>(b);
      continue;
    }
    const std::string_view pair = bytes.substr(i, 2);
    units += pair == "\xD6\xD0" ? u'中' : pair == "\xA8\xA6" ? u'é' : u'\uFFFD';
    ++i;
  }
  return units;
}

const CodePage kPage{FakeEncode, FakeDecode};

std::string Escaped(std::u16string_view wide) { return TextFromUtf16(wide, kPage, Lacking::Escaped); }
std::string Replaced(std::u16string_view wide) { return TextFromUtf16(wide, kPage, Lacking::Replaced); }
std::u16string Wide(std::string_view text) { return Utf16FromText(text, kPage); }

struct Case {
  const char* what;
  std::u16string wide;
  std::string escaped;
  std::string replaced;
};

const Case kCases[] = {
    {"what the code page has", u"C:\\Zanvo\\中é.png", "C:\\Zanvo\\\xD6\xD0\xA8\xA6.png",
     "C:\\Zanvo\\\xD6\xD0\xA8\xA6.png"},
    {"letters it lacks, never their best fit", u"Zo\u00EB \u00D8rsted", "Zo<U+00EB> <U+00D8>rsted", "Zo? ?rsted"},
    {"a surrogate pair is one character", u"\U0001F600.png", "<U+1F600>.png", "?.png"},
    {"the last code point", u"\U0010FFFF", "<U+10FFFF>", "?"},
    {"a lone high surrogate", u"a\xD83D", "a<U+D83D>", "a?"},
    {"a lone low surrogate before a '<'", u"\xDE00<b", "<U+DE00><b", "?<b"},
    {"a '<' that is no escape stays", u"a<b <U+0041> <U+00eb> <U+EB>", "a<b <U+0041> <U+00eb> <U+EB>",
     "a<b <U+0041> <U+00eb> <U+EB>"},
    {"an escape's form, literally", u"<U+00EB>", "<U+003C>U+00EB>", "<U+003C>U+00EB>"},
    {"the escape of '<', literally", u"<U+003C>", "<U+003C>U+003C>", "<U+003C>U+003C>"},
    {"'<' before an escaped letter", u"<\u00EB>", "<<U+00EB>>", "<?>"},
    {"the empty text", u"", "", ""},
};

TEST(TextFromUtf16, EscapesOrReplacesWhatTheCodePageLacks) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.escaped, Escaped(c.wide));
    EXPECT_EQ(c.replaced, Replaced(c.wide));
  }
}

TEST(Utf16FromText, EveryEscapedTextReadsBackExactly) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.wide, Wide(c.escaped));
    EXPECT_EQ(c.escaped, Escaped(Wide(c.escaped))) << "and converts again to the same text";
  }
  // Characters on both sides of an escape, a two-byte one among them.
  EXPECT_EQ(u"中\u00EB中", Wide("\xD6\xD0<U+00EB>\xD6\xD0"));
  EXPECT_EQ(u"\U0001F600\U0001F600", Wide("<U+1F600><U+1F600>"));
}

TEST(Utf16FromText, OnlyTheCanonicalFormIsAnEscape) {
  const char* const kNoEscapes[] = {
      "<U+00eb>",   // lower-case digits
      "<U+EB>",     // fewer than four digits
      "<U+000EB>",  // a leading zero past four digits
      "<U+0041>",   // a letter the code page has
      "<U+0065>",   // "e", which is no stand-in for ë
      "<U+110000>", "<U+1234567>", "<U+00EB", "<u+00EB>", "<U00EB>", "<U+>", "<", "a<b>",
  };
  for (const char* text : kNoEscapes) {
    SCOPED_TRACE(text);
    std::u16string literal;
    for (const char* p = text; *p; ++p) literal += static_cast<char16_t>(*p);
    EXPECT_EQ(literal, Wide(text));
  }
  EXPECT_EQ(u"<\u00EB", Wide("<<U+00EB>")) << "the second '<' starts the escape";
}

}  // namespace
}  // namespace zanvo
