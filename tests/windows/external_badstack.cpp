// Test library: its export is called without arguments, but as a standard-convention
// function of one int it removes 4 argument bytes on return, unbalancing a 32-bit stack.
#include <windows.h>

extern "C" void WINAPI Unbalanced(int) {}
