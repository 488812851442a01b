#include "call_address.h"

#include <cstddef>

#if defined(__i386__)

// The stack check has to see what the callee really did, so the call is made by hand:
// compiled code would restore the stack itself and hide a wrong argument count.
extern "C" uint32_t ZanvoCallStdcall32(const void* address, const uint32_t* args, int count,
                                       int32_t* stackDifference) asm("zanvo_call_stdcall32");

// cdecl: 8(%ebp) address, 12 args, 16 count, 20 stackDifference. The noted depth is
// kept in %edi, which the callee must preserve. A scratch gap below the saved
// registers means a callee that removes too much only eats into the gap; %esp is
// rebuilt from %ebp either way.
asm(R"(
    .text
    .p2align 4
    .globl zanvo_call_stdcall32
zanvo_call_stdcall32:
    pushl %ebp
    movl  %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    subl  $64, %esp
    movl  12(%ebp), %esi
    movl  16(%ebp), %ecx
    movl  %esp, %edi
1:  testl %ecx, %ecx
    jle   2f
    pushl -4(%esi,%ecx,4)
    decl  %ecx
    jmp   1b
2:  call  *8(%ebp)
    movl  %esp, %ecx
    subl  %edi, %ecx
    movl  20(%ebp), %edx
    movl  %ecx, (%edx)
    leal  -12(%ebp), %esp
    popl  %edi
    popl  %esi
    popl  %ebx
    popl  %ebp
    ret
)");

namespace zanvo {

uint32_t CallAddress(const void* address, const uint32_t* args, int count, int32_t* stackDifference) {
  return ZanvoCallStdcall32(address, args, count, stackDifference);
}

}  // namespace zanvo

#elif defined(__x86_64__)

// x86-64 has one calling convention: the caller owns the argument area and restores
// the stack itself, so a callee cannot leave it unbalanced and the check always
// passes. Each 32-bit value travels sign-extended in a pointer-sized slot, as a
// 32-bit handle must be widened; a callee taking a 32-bit parameter reads the low half.
namespace zanvo {

namespace {
using Arg = intptr_t;
using Generic = void (*)();

Arg Widen(uint32_t v) { return static_cast<Arg>(static_cast<int32_t>(v)); }

template <typename F>
F As(const void* address) {
  // Through the generic function type: the compiler takes that as a deliberate cast.
  return reinterpret_cast<F>(reinterpret_cast<Generic>(const_cast<void*>(address)));
}
}  // namespace

uint32_t CallAddress(const void* address, const uint32_t* args, int count, int32_t* stackDifference) {
  *stackDifference = 0;
  Arg result = 0;
  switch (count) {
    case 0: result = As<Arg (*)()>(address)(); break;
    case 1: result = As<Arg (*)(Arg)>(address)(Widen(args[0])); break;
    case 2: result = As<Arg (*)(Arg, Arg)>(address)(Widen(args[0]), Widen(args[1])); break;
    case 3: result = As<Arg (*)(Arg, Arg, Arg)>(address)(Widen(args[0]), Widen(args[1]), Widen(args[2])); break;
    case 4:
      result = As<Arg (*)(Arg, Arg, Arg, Arg)>(address)(Widen(args[0]), Widen(args[1]), Widen(args[2]), Widen(args[3]));
      break;
    default: break;
  }
  return static_cast<uint32_t>(result);
}

}  // namespace zanvo

#else
#error "external calls are made for x86 and x86-64 only"
#endif
