// Every allocation an operation makes may fail. For each macro of a table, the n-th
// allocation of compiling and running it is made to fail, for every n: the process
// survives, nothing is thrown out of the unit, and a new unit runs the macro normally
// afterwards; the strict walk also asks for a clean 10001 (or the normal end where the
// failure was absorbed), every block given back, and the same unit running it again.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "core/allocation_failure.h"
#include "fake_callback.h"
#include "host/code_unit.h"
#include "quorvel.h"

namespace {

namespace injection = qv::allocation_failure;

constexpr long kOutOfMemory = 10001;

struct MacroCase {
    const char *name;
    const wchar_t *text;
    std::vector<std::wstring> printed;
};

const MacroCase kMacros[] = {
    {"strings and a loop",
     L"Sub Main\r\n"
     L"    Dim s As String, i As Integer\r\n"
     L"    For i = 1 To 3\r\n"
     L"        s = s & Chr$(64 + i) & \"-\"\r\n"
     L"    Next i\r\n"
     L"    Debug.Print Left$(s, 5) & CStr(Len(s))\r\n"
     L"End Sub\r\n",
     {L"A-B-C6\r\n"}},
    {"procedures and recursion",
     L"Function Fact(n As Integer) As Long\r\n"
     L"    If n <= 1 Then Fact = 1 Else Fact = n * Fact(n - 1)\r\n"
     L"End Function\r\n"
     L"Sub Show(ByVal text As String)\r\n"
     L"    Debug.Print text\r\n"
     L"End Sub\r\n"
     L"Sub Main\r\n"
     L"    Show CStr(Fact(6))\r\n"
     L"End Sub\r\n",
     {L"720\r\n"}},
    {"arrays, types and Variants",
     L"Type Point\r\n"
     L"    x As Integer\r\n"
     L"    label As String\r\n"
     L"End Type\r\n"
     L"Sub Main\r\n"
     L"    Dim p As Point, v As Variant\r\n"
     L"    Dim a() As Long\r\n"
     L"    ReDim a(1 To 3)\r\n"
     L"    p.x = 4: p.label = \"q\"\r\n"
     L"    a(2) = p.x * 10\r\n"
     L"    v = a(2) + 0.5\r\n"
     L"    Debug.Print p.label & CStr(v)\r\n"
     L"End Sub\r\n",
     {L"q40.5\r\n"}},
    {"handled errors",
     L"Sub Main\r\n"
     L"    On Error GoTo Failed\r\n"
     L"    Dim x As Integer\r\n"
     L"    x = 1 / x\r\n"
     L"    Exit Sub\r\n"
     L"Failed:\r\n"
     L"    Debug.Print \"caught \" & Err\r\n"
     L"    Resume Next\r\n"
     L"End Sub\r\n",
     {L"caught 10061\r\n"}},
};

// One unit with a recording callback, made and released around each attempt.
struct Attempt {
    FakeCallBack callback;
    qv::CodeUnit *unit = nullptr;
    HRESULT startResult = S_OK;
    HRESULT runResult = S_OK;
    bool started = false;
    long error = 0;

    explicit Attempt(const wchar_t *text) {
        callback.macros[L"C:\\M\\failing.qvb"] = text;
        unit = qv::CodeUnit::Create(nullptr);
        if (unit) unit->SetCallBack(&callback);
    }
    ~Attempt() {
        if (unit) unit->Release();
    }

    void Run() {
        callback.printed.clear();
        BSTR name = SysAllocString(L"C:\\M\\failing.qvb");
        VARIANT_BOOL ok = VARIANT_FALSE;
        startResult = unit->Start(name, &ok);
        SysFreeString(name);
        started = ok == VARIANT_TRUE;
        VARIANT_BOOL active = VARIANT_FALSE;
        runResult = started ? unit->Run(0, &active) : S_OK;
        error = QV_ErrorNumber(unit);
        VARIANT_BOOL halted = VARIANT_FALSE;
        unit->HaltAll(&halted);
    }
};

// Allocations of one whole compile and run of the macro in a fresh unit.
long CountAllocations(const MacroCase &macro) {
    injection::FailNth(0);
    {
        Attempt attempt(macro.text);
        attempt.Run();
    }
    long count = injection::Allocations();
    injection::Disarm();
    return count;
}

// Walks every allocation of every macro of the table. Each attempt must end without a
// crash and without anything thrown out of the unit, and a new unit runs the macro
// normally after the walk; strict adds a clean outcome (10001, or the normal output
// where the failure was absorbed), no block left behind, and a normal run of the same
// unit after.
void WalkFailures(bool strict) {
    // A unit alive throughout keeps the process-wide parts (the keyword registry) made
    // once, and one plain run of each macro makes whatever is made on first use.
    Attempt keeper(L"Sub Main\r\nEnd Sub\r\n");
    ASSERT_NE(keeper.unit, nullptr);
    for (const MacroCase &macro : kMacros) {
        Attempt plain(macro.text);
        plain.Run();
        ASSERT_EQ(plain.error, 0) << macro.name;
        ASSERT_EQ(plain.callback.printed, macro.printed) << macro.name;
    }
    for (const MacroCase &macro : kMacros) {
        long total = CountAllocations(macro);
        ASSERT_GT(total, 0) << macro.name;
        for (long n = 1; n <= total && !::testing::Test::HasFailure(); ++n) {
            injection::FailNth(0);
            long liveBefore = injection::LiveBlocks();
            {
                Attempt attempt(macro.text);
                if (!attempt.unit) continue;   // the unit itself could not be made
                injection::FailNth(n);
                attempt.Run();
                injection::FailNth(0);
                if (!strict) continue;
                bool clean = attempt.error == kOutOfMemory ||
                             attempt.startResult == E_OUTOFMEMORY ||
                             attempt.runResult == E_OUTOFMEMORY ||
                             (attempt.error == 0 && attempt.callback.printed == macro.printed);
                EXPECT_TRUE(clean) << macro.name << ": allocation " << n << " of " << total
                                   << " failing gave error " << attempt.error;
                attempt.Run();
                EXPECT_EQ(attempt.error, 0) << macro.name << ": the run after allocation " << n;
                EXPECT_EQ(attempt.callback.printed, macro.printed)
                    << macro.name << ": the run after allocation " << n;
            }
            if (strict)
                EXPECT_EQ(injection::LiveBlocks(), liveBefore)
                    << macro.name << ": blocks left after allocation " << n << " failed";
            if (::testing::Test::HasFailure()) {
                // The stacks are for addr2line on a build with frame pointers.
                void **stack = injection::LastFailedStack();
                for (int k = 0; k < 12 && stack[k]; ++k) printf(" %p", stack[k]);
                printf("\n");
                injection::PrintLiveBlocks();
            }
        }
        injection::Disarm();
        // Whatever the walk met, a new unit runs the macro as before: no failure leaves
        // the process's shared state (type layouts, conditions) broken.
        Attempt after(macro.text);
        after.Run();
        EXPECT_EQ(after.error, 0) << macro.name << ": a new unit after the walk";
        EXPECT_EQ(after.callback.printed, macro.printed) << macro.name << ": a new unit after the walk";
    }
}

TEST(AllocationFailureTest, NoAllocationFailureCrashesOrThrowsOutOfTheUnit) { WalkFailures(false); }

// Each failure prints the stack of the failed allocation and of the blocks left, for
// addr2line on a build with frame pointers.
TEST(AllocationFailureTest, EveryFailureIsCleanBalancedAndRecoverable) {
    WalkFailures(true);
}

}  // namespace
