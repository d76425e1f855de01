// QvCallStdcall(entry, words, count, result, floating): copies count 32-bit words onto
// the machine stack (the first word lowest, as the standard calling convention lays out
// the arguments), calls entry, stores EAX, EDX and, when floating is set, ST(0) into
// *result, and restores the stack pointer from its frame, so that a callee that leaves
// its arguments for the caller to remove works as well. ST(0) is only popped when the
// result is a floating-point one: popping an empty register stack would leave an invalid
// operation in the floating-point status the operators read.
#include "engine/declare.h"

asm(R"(
    .text
    .globl _QvCallStdcall
    .def _QvCallStdcall; .scl 2; .type 32; .endef
_QvCallStdcall:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
1:
    testl %ecx, %ecx
    jz 2f
    pushl -4(%esi,%ecx,4)
    decl %ecx
    jmp 1b
2:
    movl 8(%ebp), %eax
    call *%eax
    movl 20(%ebp), %ecx
    movl %eax, 0(%ecx)
    movl %edx, 4(%ecx)
    cmpl $0, 24(%ebp)
    je 3f
    fstpl 8(%ecx)
3:
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");
