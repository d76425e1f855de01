// Allocation-failure injection, a hook for tests: from FailNth(n) on, the n-th allocation
// fails, whichever allocator makes it (operator new, throwing or not, a code pool, an
// arena), so that a test can walk every failure path of an operation one by one. While
// injection is armed the blocks of operator new are counted too, so the test sees
// whether each failure path gave back what it had taken. Disarmed (the state outside
// these tests) an allocation costs one test of a flag.
#pragma once

namespace qv::allocation_failure {

// Arms injection: the n-th allocation from now on fails (n > 0); counting starts again.
// FailNth(0) keeps counting but fails nothing; Disarm stops both.
void FailNth(long n);
void Disarm();

// Allocations counted since FailNth, and operator new blocks not yet deleted (counted
// only while armed, so compare two readings of one armed stretch).
long Allocations();
long LiveBlocks();

// For the allocators: counts this allocation and answers whether it is the one to fail.
bool FailThisOne();

// A call out of the engine runs code that is not the engine's: its allocations are
// neither counted nor failed (CallOut brackets every call with these).
void LeaveEngine();
void EnterEngine();

// The return addresses of the last injected failure (null-terminated, for addr2line
// on a build with frame pointers), for a test to print with its failure.
void **LastFailedStack();
// Writes to standard error where each counted block still live was made.
void PrintLiveBlocks();

}  // namespace qv::allocation_failure
