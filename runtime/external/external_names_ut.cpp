/*
 * Table-driven tests of the naming rules: how ordinals are detected and parsed, including
 * wrap-around and trailing non-digits, the order of the system libraries, the candidates for plain
 * names and for paths, and the exact text of both not-found messages.
 */
#include "external_names.h"

#include <gtest/gtest.h>

namespace zanvo {
namespace {

TEST(ExternalNames, OrdinalNames) {
  struct Case {
    const char* name;
    bool ordinal;
    uint16_t number;
  } cases[] = {
      {"#5", true, 5},        {"#0", true, 0},          {"#65535", true, 65535},
      {"#65541", true, 5},    {"#4294967301", true, 5},  // 2^32 + 5: still the low 16 bits
      {"#12ab", true, 12},    {"#", true, 0},           {"GetFocus", false, 0},
      {"检查更新", false, 0}, {"", false, 0},           {"a#5", false, 0},
  };
  // The number is compared only for ordinal cases, so the 0 in non-ordinal rows is never checked.
  for (const Case& c : cases) {
    // Every case runs inside one test, and the trace names the row that failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.ordinal, IsOrdinalName(c.name));
    if (c.ordinal) { EXPECT_EQ(c.number, OrdinalOf(c.name)); }
  }
}

TEST(ExternalNames, SystemLibrariesInSearchOrder) {
  std::vector<Text> expected = {"Kernel32.dll", "Gdi32.dll", "User32.dll", "Advapi32.dll", "Mpr.dll", "Shell32.dll"};
  EXPECT_EQ(expected, SystemLibraries());
}

TEST(ExternalNames, CandidatesForNamedLibrary) {
  const Text program = "C:\\Zanvo";
  // A non-ASCII folder shows that candidates are joined byte for byte, with no conversion.
  const Text module = "C:\\Zanvo\\插件";
  EXPECT_EQ((std::vector<Text>{"C:\\Zanvo\\herald.dll", "C:\\Zanvo\\插件\\herald.dll", "herald.dll"}),
            LibraryCandidates("herald.dll", program, module));
  // Without the extension the name stays as it is; the loader adds ".dll".
  EXPECT_EQ((std::vector<Text>{"C:\\Zanvo\\user32", "C:\\Zanvo\\插件\\user32", "user32"}),
            LibraryCandidates("user32", program, module));
}

TEST(ExternalNames, PathIsTriedAlone) {
  // Each of these holds a colon, the "\\?\" form included, so each is returned alone.
  for (const char* path : {"D:\\libs\\herald.dll", "C:herald.dll", "\\\\?\\C:\\x.dll"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(std::vector<Text>{path}, LibraryCandidates(path, "C:\\Zanvo", "C:\\Zanvo"));
  }
}

TEST(ExternalNames, NotFoundMessages) {
  EXPECT_EQ(Text("无法找到指定DLL库文件“herald.dll”中的输出命令“检查更新”"), NotFoundMessage("herald.dll", "检查更新"));
  // With an empty library, the quoted library name is left out of the message.
  EXPECT_EQ(Text("无法找到指定DLL库文件中的输出命令“NoSuch”"), NotFoundMessage("", "NoSuch"));
  // The quotes are the double-byte GBK quotation marks.
  std::string bytes = NotFoundMessage("", "x").str();
  EXPECT_EQ("\xCE\xDE", bytes.substr(0, 2));  // 无
  // The name "x" sits between the two-byte opening and closing quotes, so the tail is 2 + 1 + 2 =
  // 5 bytes.
  EXPECT_EQ("\xA1\xB0x\xA1\xB1", bytes.substr(bytes.size() - 5));
}

}  // namespace
}  // namespace zanvo
