// The 32-bit call routine run where no 32-bit Windows is at hand: a freestanding Linux
// i386 program under qemu-i386. Exit code: the number of failed cases.
#include <stdint.h>

#include "call_address.h"

#define STDCALL __attribute__((stdcall))
extern "C" {
STDCALL int NoArgs() { return 7; }
STDCALL int Digits(int a, int b, int c, int d) { return a * 1000 + b * 100 + c * 10 + d; }
STDCALL int TakesOne(int a) { return a * 2; }
int CallerCleans(int a, int b) { return a - b; }
}

namespace {

void Exit(int code) {
  asm volatile("int $0x80" ::"a"(1), "b"(code));
  for (;;) {}
}

void Write(const char* s) {
  int n = 0;
  while (s[n]) ++n;
  int call = 4;
  asm volatile("int $0x80" : "+a"(call) : "b"(1), "c"(s), "d"(n) : "memory");
}

struct Case {
  const char* name;
  const void* function;
  uint32_t args[4];
  int count;
  uint32_t result;
  int32_t stackDifference;
};

}  // namespace

extern "C" void CheckMain() {
  const Case cases[] = {
      {"no arguments", (const void*)&NoArgs, {}, 0, 7, 0},
      {"four arguments, first to last", (const void*)&Digits, {1, 2, 3, 4}, 4, 1234, 0},
      {"negative values", (const void*)&Digits, {0xFFFFFFFF, 0, 0, 0}, 4, 0xFFFFFC18, 0},
      {"one argument", (const void*)&TakesOne, {21}, 1, 42, 0},
      {"callee removes 4 bytes that were not pushed", (const void*)&TakesOne, {}, 0, 0, 4},
      {"callee removes 4 of 8 bytes", (const void*)&TakesOne, {21, 99}, 2, 42, -4},
      {"callee removes nothing", (const void*)&CallerCleans, {9, 4}, 2, 5, -8},
  };
  int failures = 0;
  volatile uint32_t seed1 = 0x1111, seed2 = 0x2222;
  uint32_t kept1 = seed1, kept2 = seed2;  // held in callee-saved registers across the calls
  for (const Case& c : cases) {
    int32_t difference = 12345;
    uint32_t result = zanvo::CallAddress(c.function, c.args, c.count, &difference);
    // A call that pushed nothing leaves the argument of TakesOne undefined.
    bool ok = (c.count == 0 && c.stackDifference != 0 ? true : result == c.result) && difference == c.stackDifference;
    Write(ok ? "ok   " : "FAIL ");
    Write(c.name);
    Write("\n");
    failures += !ok;
  }
  if (kept1 != 0x1111 || kept2 != 0x2222) {
    Write("FAIL registers of the caller changed\n");
    ++failures;
  }
  Exit(failures);
}

asm(R"(
    .globl _start
_start:
    andl $-16, %esp
    call CheckMain
    hlt
)");
