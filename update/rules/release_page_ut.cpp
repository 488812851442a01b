/*
 * Table tests for TextBetween and ParseRelease: where the search starts, what a missing or
 * unclosed marker gives, how #引号 is replaced, and that fields are found in any order on a page.
 */
#include "release_page.h"

#include <gtest/gtest.h>

#include "text_ut.h"

namespace zanvo {
namespace {

struct Case {
  const char* what;
  Text text, open, close;
  int start;
  bool ignoreCase;
  Text want;
};

// A start of 7 lies past the end of "[a][b]" and gives empty text, while a negative start behaves
// like 0.
TEST(TextBetween, Table) {
  const Case cases[] = {
      {"release id", "page +++++12+++++ end", "+++++", "+++++", 0, false, "12"},
      {"version among other fields", "-----zanvo-----=====1.3.8=====+++++7+++++", "=====", "=====", 0, false, "1.3.8"},
      {"first pair wins", "+++++1+++++2+++++", "+++++", "+++++", 0, false, "1"},
      {"marker once", "page +++++12", "+++++", "+++++", 0, false, ""},
      {"marker absent", "page", "+++++", "+++++", 0, false, ""},
      {"empty text", Text(), "+++++", "+++++", 0, false, ""},
      {"markers touch", "++++++++++", "+++++", "+++++", 0, false, ""},
      {"trailing space kept", "+++++7 +++++", "+++++", "+++++", 0, false, "7 "},
      {"different markers", "<b>粗体</b>", "<b>", "</b>", 0, false, "粗体"},
      {"end before start only", "</b>x<b>", "<b>", "</b>", 0, false, ""},
      {"empty marker", "abc", "", "", 0, false, ""},
      {"negative start searches from the start", "[a][b]", "[", "]", -5, false, "a"},
      {"start past the first field", "[a][b]", "[", "]", 3, false, "b"},
      {"start past every field", "[a][b]", "[", "]", 7, false, ""},
      {"case-sensitive", "XaY", "x", "y", 0, false, ""},
      {"ignoring case", "XaY", "x", "y", 0, true, "a"},
      {"#引号 stands for a double quote", "<a href=\"zanvo.exe\">", "href=#引号", "#引号", 0, false, "zanvo.exe"},
      {"#引号 in both markers", "say \"hi\" now", "#引号", "#引号", 0, false, "hi"},
      {"a literal quote works too", "say \"hi\" now", "\"", "\"", 0, false, "hi"},
      // "\x81\x40" is one character whose second byte is '@': no marker starts there.
      {"no match inside a character", "\x81\x40@x@", "@", "@", 0, false, "x"},
      {"Chinese markers", "前【新版】后", "【", "】", 0, false, "新版"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextBetween(c.text, c.open, c.close, c.start, c.ignoreCase), c.want) << c.what;
}

// Only the signature field is checked here; "**********" shows that touching markers give empty
// text, and "*****ab" shows that an unclosed field gives empty text rather than the rest of the
// page.
TEST(ParseRelease, EachFieldIsTheTextBetweenTheFirstTwoOfItsMarkers) {
  struct FieldCase {
    const char* page;
    const char* want;
  } cases[] = {
      {"+++++7+++++*****ab12*****-----zanvo-----", "ab12"},
      {"*****ab*****cd*****", "ab"},
      {"**********", ""},
      {"*****ab", ""},
      {"no field", ""},
      {"******ab******", "*ab"},  // the first five stars open, the next five close
  };
  for (const FieldCase& c : cases) EXPECT_EQ(ParseRelease(c.page).signature, Text(c.want)) << c.page;
}

// Each field is searched from offset 0 on its own, so their order on the page does not matter, and
// a program name opened but not closed stays empty without disturbing the id before it.
TEST(ParseRelease, ReadsEveryFieldOfThePage) {
  struct PageCase {
    const char* what;
    Text page;
    Release want;
  } cases[] = {
      {"a whole page",
       "<p>+++++12+++++=====1.3.8=====-----zanvo-----*****ab12*****</p>",
       {"12", "1.3.8", "zanvo", "ab12"}},
      {"fields in any order", "*****ff*****-----zv2-----=====2.0=====+++++40+++++", {"40", "2.0", "zv2", "ff"}},
      {"a field missing", "+++++12+++++=====1.3.8=====", {"12", "1.3.8", "", ""}},
      {"a field opened but not closed", "+++++12+++++-----zanvo", {"12", "", "", ""}},
      {"empty page", Text(), {}},
      {"Chinese text between the markers", "=====新版 2=====", {"", "新版 2", "", ""}},
  };
  // The four fields are compared one by one, so a failure names the field that differs.
  for (const PageCase& c : cases) {
    const Release r = ParseRelease(c.page);
    EXPECT_EQ(r.id, c.want.id) << c.what;
    EXPECT_EQ(r.version, c.want.version) << c.what;
    EXPECT_EQ(r.programName, c.want.programName) << c.what;
    EXPECT_EQ(r.signature, c.want.signature) << c.what;
  }
}

}  // namespace
}  // namespace zanvo
