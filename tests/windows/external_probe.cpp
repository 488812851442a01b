// Test library for external calls, built in several copies that differ in
// PROBE_VARIANT, so a test can tell which file a binding came from.
#include <windows.h>

extern "C" int WINAPI Which() { return PROBE_VARIANT; }

// Shows the argument order: Digits(1, 2, 3, 4) is 1234.
extern "C" int WINAPI Digits(int a, int b, int c, int d) { return a * 1000 + b * 100 + c * 10 + d; }

// Exported by ordinal 5 only, without a name.
extern "C" int WINAPI Fifth() { return 5; }

// Exported only by the copy in the side folder.
extern "C" int WINAPI OnlyHere() { return 42; }
