// report.dll: "意见反馈" in the editor's help menu. Tells the user where feedback goes.
#include <windows.h>

extern "C" void WINAPI SendFeedback() {
  MessageBoxW(GetActiveWindow(),
              L"感谢使用 Zanvo！\r\n\r\n意见和建议请在帮助菜单的“关于”窗口中找到联系方式，"
              L"我们会认真阅读每一条反馈。",
              L"意见反馈", MB_OK | MB_ICONINFORMATION);
}
