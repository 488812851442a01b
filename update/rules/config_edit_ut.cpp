/*
 * Checks WithIniValues against a table of INI texts, each edited to set i=7 and ii=2.0 in [info]
 * and compared byte for byte with the text expected after it.
 */
#include "config_edit.h"

#include <gtest/gtest.h>

namespace zanvo {
namespace {

TEST(WithIniValues, SetsBothKeysAndKeepsEveryOtherByte) {
  struct Case {
    const char* what;
    const char* before;
    const char* after;
  } cases[] = {
      {"both present", "; setup\r\n[info]\r\ni=6\r\nii=1.3\r\n[update]\r\npassword=p\r\n",
       "; setup\r\n[info]\r\ni=7\r\nii=2.0\r\n[update]\r\npassword=p\r\n"},
      {"names in other case, blanks around", "[ INFO ]\r\n I = 6\r\nII=1.3\r\n", "[ INFO ]\r\ni=7\r\nii=2.0\r\n"},
      {"one key missing: after the section's last line", "[info]\r\ni=6\r\n\r\n[update]\r\nhost=h\r\n",
       "[info]\r\ni=7\r\nii=2.0\r\n\r\n[update]\r\nhost=h\r\n"},
      {"the section missing", "[update]\r\nhost=h\r\n", "[update]\r\nhost=h\r\n[info]\r\ni=7\r\nii=2.0\r\n"},
      {"no final line end", "[update]\r\nhost=h", "[update]\r\nhost=h\r\n[info]\r\ni=7\r\nii=2.0\r\n"},
      {"the section last, without a final line end", "[info]\r\ni=6", "[info]\r\ni=7\r\nii=2.0\r\n"},
      {"an empty file", "", "[info]\r\ni=7\r\nii=2.0\r\n"},
      {"LF lines stay LF", "[info]\ni=6\n", "[info]\ni=7\nii=2.0\n"},
      {"keys of another section are not touched", "[update]\ni=1\n[info]\nii=0\n",
       "[update]\ni=1\n[info]\nii=2.0\ni=7\n"},
      {"a comment naming the key is not it", "[info]\r\n;i=3\r\ni=6\r\nii=1\r\n",
       "[info]\r\n;i=3\r\ni=7\r\nii=2.0\r\n"},
      {"only the first of a key twice", "[info]\r\ni=6\r\ni=5\r\nii=1\r\n", "[info]\r\ni=7\r\ni=5\r\nii=2.0\r\n"},
      {"ii is not i", "[info]\r\nii=1\r\n", "[info]\r\nii=2.0\r\ni=7\r\n"},
      {"GBK bytes kept", "[info]\r\n; 安装\r\ni=6\r\nii=1\r\n", "[info]\r\n; 安装\r\ni=7\r\nii=2.0\r\n"},
  };
  // The keys go in as i, then ii, so missing keys are added in that order; "ii is not i" shows the
  // present key changed in place and the missing one added after the section's last line.
  for (const Case& c : cases) {
    EXPECT_EQ(Text(c.after),
              WithIniValues(Text(c.before), Text("info"), {{Text("i"), Text("7")}, {Text("ii"), Text("2.0")}}))
        << c.what;
  }
}

}  // namespace
}  // namespace zanvo
