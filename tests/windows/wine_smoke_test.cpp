// Proves the Windows test chain: a real window with a Chinese caption, read back
// through the wide API and converted with code page 936.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>

static std::wstring Wide(const char* gbk) {
  int n = MultiByteToWideChar(936, 0, gbk, -1, nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(936, 0, gbk, -1, w.data(), n);
  w.resize(n - 1);
  return w;
}

TEST(WineSmoke, ChineseCaptionRoundTrips) {
  EXPECT_EQ(936u, GetACP());
  HWND w = CreateWindowExW(0, L"STATIC", Wide("载入网络图片").c_str(), WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(nullptr, w);
  wchar_t buf[64] = {};
  GetWindowTextW(w, buf, 64);
  char gbk[64] = {};
  WideCharToMultiByte(936, 0, buf, -1, gbk, sizeof gbk, nullptr, nullptr);
  EXPECT_STREQ("载入网络图片", gbk);
  DestroyWindow(w);
}
