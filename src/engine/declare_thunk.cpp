// QvCallStdcall(entry, words, count, result, floating): copies count 32-bit words onto
// the machine stack (the first word lowest, as the standard calling convention lays out
// the arguments), calls entry, stores EAX, EDX and, when floating is set, ST(0) into
// *result, and restores the stack pointer from its frame, so that a callee that leaves
// its arguments for the caller to remove works as well. ST(0) is only popped when the
// result is a floating-point one: popping an empty register stack would leave an invalid
// operation in the floating-point status the operators read.
//
// The call runs under a frame-based exception handler of the thunk's own, registered on
// the thread's handler chain: a fault the callee does not handle itself (an access
// violation through a bad pointer a macro passed, a division by zero) resumes the thunk
// at its recovery point with its own frame, the handler records above it dropped, and the
// thunk answers 1 with a zero result; the engine then raises an error in the macro. The
// callee's own handlers still see its faults first, as they would without the guard.
#include "engine/declare.h"

namespace {

bool IsFault(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT: case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION: case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK: case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_ILLEGAL_INSTRUCTION: case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_INT_DIVIDE_BY_ZERO: case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_PRIV_INSTRUCTION: case EXCEPTION_STACK_OVERFLOW:
        return true;
    default:
        return false;
    }
}

}  // namespace

extern "C" void QvCallRecover();

// The registration record the thunk pushes: the previous record, this handler, and the
// thunk's frame pointer for the recovery point.
extern "C" EXCEPTION_DISPOSITION __cdecl QvCallFaultHandler(EXCEPTION_RECORD *record,
                                                             void *registration,
                                                             CONTEXT *context, void *) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    if (!IsFault(record->ExceptionCode)) return ExceptionContinueSearch;
    const DWORD *fields = static_cast<const DWORD *>(registration);
    context->Ebp = fields[2];
    context->Esp = reinterpret_cast<DWORD>(registration);
    context->Eip = reinterpret_cast<DWORD>(&QvCallRecover);
    return ExceptionContinueExecution;
}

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
    pushl %ebp
    pushl $_QvCallFaultHandler
    pushl %fs:0
    movl %esp, %fs:0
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
    xorl %eax, %eax
4:
    movl -24(%ebp), %ecx
    movl %ecx, %fs:0
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret

    .globl _QvCallRecover
    .def _QvCallRecover; .scl 2; .type 32; .endef
_QvCallRecover:
    movl 20(%ebp), %ecx
    movl $0, 0(%ecx)
    movl $0, 4(%ecx)
    movl $1, %eax
    jmp 4b
)");
