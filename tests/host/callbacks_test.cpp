// Callback objects through the DLL: CB_CreateCallBack over host functions, forwarding
// of the methods a table leaves out to an outer callback, and the CB_ callers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "box_recorder.h"
#include "quorvel.h"

namespace {

// Copies by the stored byte length, so a zero byte inside the text survives, then frees the
// string. A null string comes back as empty, so tests that must tell the two apart compare the
// pointer itself.
std::string Take(BSTRA s) {
    std::string text = s ? std::string(s, OA_SysStringLenA(s)) : std::string();
    OA_SysFreeStringA(s);
    return text;
}

// What the host functions saw, one entry per call: "method:unit:argument".
struct Log {
    std::vector<std::string> calls;
};

// The DWORD carries the address of a Log, which works where pointers are 32 bits wide. The unit is
// logged as "u" or "0" because its address differs between runs.
void WINAPI LogDebugPrint(CODEUNIT unit, const char *text, DWORD user) {
    reinterpret_cast<Log *>(user)->calls.push_back(std::string("DebugPrint:") + (unit ? "u:" : "0:") +
                                                   (text ? text : "(null)"));
}
void WINAPI LogDoEvents(CODEUNIT unit, DWORD user) {
    reinterpret_cast<Log *>(user)->calls.push_back(std::string("DoEvents:") + (unit ? "u" : "0"));
}
void WINAPI LogNotify(CODEUNIT unit, short type, DWORD user) {
    reinterpret_cast<Log *>(user)->calls.push_back("Notify:" + std::to_string(type));
}
// Sits in the outer table as a trap: if the inner callback forwarded ReadMacro despite its own
// function, "outer" would be the text returned and outerLog would gain an entry.
BSTRA WINAPI OuterReadMacro(CODEUNIT, const char *name, DWORD user) {
    reinterpret_cast<Log *>(user)->calls.push_back(std::string("OuterReadMacro:") + name);
    return OA_SysAllocStringA("outer");
}
// The handle is a made-up value that is compared and not used as a window; it shows that the
// result travels back unchanged through both callbacks.
HWND WINAPI LogWindow(DWORD user) {
    reinterpret_cast<Log *>(user)->calls.push_back("Window");
    return reinterpret_cast<HWND>(0x1234);
}
// Puts the name behind a comment apostrophe, so the returned text proves which name arrived:
// "demo.qvb" gives "Sub Main ' demo.qvb".
BSTRA WINAPI HostReadMacro(CODEUNIT, const char *name, DWORD user) {
    reinterpret_cast<Log *>(user)->calls.push_back(std::string("ReadMacro:") + (name ? name : "(null)"));
    return OA_SysAllocStringA((std::string("Sub Main ' ") + (name ? name : "")).c_str());
}

// Chains two callbacks: the inner one has just a ReadMacro function, the outer one has all five.
// An entry in hostLog was therefore answered by the inner table, and an entry in outerLog was
// forwarded.
class CallBackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The slots are DebugPrint, DoEvents, Notify, ReadMacro and Window, and a null slot means
        // forward. Both tables end with SetUp while the callbacks are used afterwards, so the
        // tests count on CB_CreateCallBack keeping no pointer to them.
        CB_FUNCTIONS all = {LogDebugPrint, LogDoEvents, LogNotify, OuterReadMacro, LogWindow};
        outer = CB_CreateCallBack(nullptr, &all, reinterpret_cast<DWORD>(&outerLog));
        CB_FUNCTIONS readOnly = {nullptr, nullptr, nullptr, HostReadMacro, nullptr};
        callback = CB_CreateCallBack(outer, &readOnly, reinterpret_cast<DWORD>(&hostLog));
        // Any object serves as the code unit argument; the callback only passes it on.
        unit = outer;
    }
    // Gives back the two creation references. SetUp does not assert, so either pointer may still
    // be null here.
    void TearDown() override {
        if (callback) callback->Release();
        if (outer) outer->Release();
    }
    Log outerLog, hostLog;
    IDispatch *outer = nullptr;
    IDispatch *callback = nullptr;
    // Borrowed from outer without AddRef, so TearDown must not release it separately.
    CODEUNIT unit = nullptr;
};

TEST_F(CallBackTest, OwnReadMacroAndForwardedRest) {
    ASSERT_NE(callback, nullptr);
    EXPECT_EQ(Take(CB_ReadMacroA(callback, unit, "demo.qvb")), "Sub Main ' demo.qvb");
    EXPECT_TRUE(CB_DebugPrintA(callback, unit, "hello"));
    EXPECT_TRUE(CB_DoEvents(callback, unit));
    EXPECT_TRUE(CB_Notify(callback, unit, 5));
    EXPECT_EQ(CB_Window(callback), 0x1234);
    EXPECT_FALSE(OA_InvokeError());
    ASSERT_EQ(hostLog.calls.size(), 1u);
    EXPECT_EQ(hostLog.calls[0], "ReadMacro:demo.qvb");
    // The exact comparison checks the call order and also that OuterReadMacro left no entry.
    std::vector<std::string> expected = {"DebugPrint:u:hello", "DoEvents:u", "Notify:5", "Window"};
    EXPECT_EQ(outerLog.calls, expected);
}

// The implementation object's methods are exported: called explicitly, each takes the
// host's function or forwards to the outer callback.
TEST_F(CallBackTest, ExportedMethodsOfTheImplementationObject) {
    auto *implementation = static_cast<OA_CallBack *>(OA_GetDispatchData(callback));
    ASSERT_NE(implementation, nullptr);
    BSTRA text = OA_SysAllocStringA("hi");
    BSTRA name = OA_SysAllocStringA("m.qvb");
    // The qualified names call the exported OA_CallBack functions themselves, bypassing any
    // virtual dispatch.
    implementation->OA_CallBack::DebugPrint(unit, text);
    implementation->OA_CallBack::DoEvents(unit);
    implementation->OA_CallBack::Notify(unit, 3);
    EXPECT_EQ(Take(implementation->OA_CallBack::ReadMacro(unit, name)), "Sub Main ' m.qvb");
    EXPECT_EQ(implementation->OA_CallBack::Window(), 0x1234);
    // The arguments still belong to the test after the calls; the text returned by ReadMacro is a
    // separate string that Take frees.
    OA_SysFreeStringA(text);
    OA_SysFreeStringA(name);
    EXPECT_EQ(hostLog.calls, std::vector<std::string>{"ReadMacro:m.qvb"});
    EXPECT_EQ(outerLog.calls,
              (std::vector<std::string>{"DebugPrint:u:hi", "DoEvents:u", "Notify:3", "Window"}));
}

TEST_F(CallBackTest, WideCallersConvertBothWays) {
    // The name goes in wide, reaches HostReadMacro as char text, and the ANSI answer comes back as
    // a BSTR, hence SysFreeString here and not Take.
    BSTR text = CB_ReadMacroW(callback, unit, L"w.qvb");
    EXPECT_STREQ(text, L"Sub Main ' w.qvb");
    SysFreeString(text);
    EXPECT_TRUE(CB_DebugPrintW(callback, unit, L"wide"));
    ASSERT_EQ(outerLog.calls.size(), 1u);
    EXPECT_EQ(outerLog.calls[0], "DebugPrint:u:wide");
}

// The callback is an ANSI type: a number passed for the String parameter reaches the
// host function as its text form.
TEST_F(CallBackTest, NumberForStringParameterArrivesAsText) {
    // The lower-case spelling must find the method too.
    DISPID id = OA_GetDispatchIDA(callback, "readmacro");
    ASSERT_NE(id, DISPID_UNKNOWN);
    VARIANT args[2];
    // DISPPARAMS holds arguments last to first, so args[0] is the name and args[1] the unit.
    V_VT(&args[0]) = VT_I4;
    V_I4(&args[0]) = 42;
    V_VT(&args[1]) = VT_DISPATCH;
    // Lent without AddRef; args is not cleared afterwards, so the reference count stays balanced.
    V_DISPATCH(&args[1]) = unit;
    DISPPARAMS params = {args, nullptr, 2, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(callback->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr),
              S_OK);
    ASSERT_EQ(V_VT(&result), VT_BSTR);
    EXPECT_STREQ(V_BSTR(&result), L"Sub Main ' 42");
    VariantClear(&result);
    EXPECT_EQ(hostLog.calls.back(), "ReadMacro:42");
}

// The same call fails with a result variant and succeeds without one, so the result pointer alone
// causes the refusal. The last call drops the required unit argument.
TEST_F(CallBackTest, ResultForMethodWithoutResultIsRefused) {
    DISPID id = OA_GetDispatchIDA(callback, "DoEvents");
    VARIANT arg;
    V_VT(&arg) = VT_DISPATCH;
    V_DISPATCH(&arg) = unit;
    DISPPARAMS params = {&arg, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(callback->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(callback->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              S_OK);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    EXPECT_EQ(callback->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
}

TEST_F(CallBackTest, DefaultReadMacroEndsTextWithByte26) {
    char path[MAX_PATH], dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    // With 0 as the unique number, Windows picks the name and creates the file, so CREATE_ALWAYS
    // below truncates an existing file.
    GetTempFileNameA(dir, "qvb", 0, path);
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    // Ten bytes are the eight of "Sub Main" plus the line end, without the terminating zero; the
    // text read back has eleven.
    WriteFile(file, "Sub Main\r\n", 10, &written, nullptr);
    CloseHandle(file);
    EXPECT_EQ(Take(QV_CallBackReadMacro(nullptr, path, 0)), std::string("Sub Main\r\n\x1a"));
    file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);
    // An empty file yields one byte, not null, which keeps it distinct from the unreadable names
    // below.
    EXPECT_EQ(Take(QV_CallBackReadMacro(nullptr, path, 0)), std::string("\x1a"));
    CODEUNIT unit = CU_CreateCodeUnit();  // its default callback reads the file
    EXPECT_EQ(CU_Load(unit, path), -1) << "an empty file is an empty module";
    static_cast<IUnknown *>(unit)->Release();
    DeleteFileA(path);
    EXPECT_EQ(QV_CallBackReadMacro(nullptr, path, 0), nullptr);
    EXPECT_EQ(QV_CallBackReadMacro(nullptr, "", 0), nullptr);
    EXPECT_EQ(QV_CallBackReadMacro(nullptr, nullptr, 0), nullptr);
}

// The counts trace the ownership: outer starts at 1, creating inner makes it 2 and AddRef 3.
// Inner's end gives one back, so the next two releases answer 1 and 0.
TEST(CallBack, ReleasingTheLastReferenceReleasesTheOuterObject) {
    CB_FUNCTIONS none = {};
    IDispatch *outer = CB_CreateCallBack(nullptr, &none, 0);
    IDispatch *inner = CB_CreateCallBack(outer, &none, 0);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(outer->AddRef(), 3u);  // ours, the inner callback's, this one
    EXPECT_EQ(inner->Release(), 0u);
    EXPECT_EQ(outer->Release(), 1u);
    EXPECT_EQ(outer->Release(), 0u);
}

// With neither a host function nor an outer object a method does nothing, answers
// nothing and shows no box.
TEST(CallBack, MethodsWithoutFunctionOrOuterDoNothingSilently) {
    BoxRecorder boxes;
    ASSERT_TRUE(boxes.Installed());
    CB_FUNCTIONS none = {};
    IDispatch *callback = CB_CreateCallBack(nullptr, &none, 0);
    ASSERT_NE(callback, nullptr);
    // The callers report success although nothing ran: a method without a target is not an error.
    // ReadMacro answers null and Window 0.
    EXPECT_TRUE(CB_DebugPrintA(callback, callback, "text"));
    EXPECT_TRUE(CB_DoEvents(callback, callback));
    EXPECT_TRUE(CB_Notify(callback, callback, 3));
    EXPECT_EQ(CB_ReadMacroA(callback, callback, "m.qvb"), nullptr);
    EXPECT_EQ(CB_Window(callback), 0);
    EXPECT_FALSE(OA_InvokeError());
    EXPECT_EQ(boxes.Shown(), "");
    callback->Release();
}

BSTRA WINAPI MainPrinting(CODEUNIT, const char *name, DWORD user) {
    reinterpret_cast<Log *>(user)->calls.push_back(std::string("ReadMacro:") + name);
    return OA_SysAllocStringA("Sub Main\r\nDebug.Print \"hi\"\r\nEnd Sub\r\n");
}

// The host reads the macros; Debug.Print output goes to the default callback's box.
TEST(CallBack, HostReadMacroOverTheDefaultCallBack) {
    BoxRecorder boxes;
    Log log;
    CODEUNIT unit = CU_CreateCodeUnit();
    ASSERT_NE(unit, nullptr);
    IDispatch *defaults = CU_DefaultCallBack(unit);
    ASSERT_NE(defaults, nullptr);
    // DebugPrint is left null, so the macro's output is forwarded to defaults, whose box the
    // recorder captures.
    CB_FUNCTIONS readOnly = {nullptr, nullptr, nullptr, MainPrinting, nullptr};
    IDispatch *callback = CB_CreateCallBack(defaults, &readOnly, reinterpret_cast<DWORD>(&log));
    CU_SetCallBack(unit, callback);
    EXPECT_EQ(CU_Start(unit, "demo.qvb"), -1);
    CU_Run(unit, 0);
    EXPECT_EQ(log.calls, std::vector<std::string>{"ReadMacro:demo.qvb"});
    EXPECT_EQ(boxes.Shown(), "[Debug.Print|hi\r\n]");
    // Detaches the callback before the test gives up its own references, including the one from
    // CU_DefaultCallBack.
    CU_SetCallBack(unit, nullptr);
    callback->Release();
    defaults->Release();
    static_cast<IUnknown *>(unit)->Release();
}

// The default message loop: a quit message ends the macro (the unit is halted) and is
// posted again for the host's own loop.
struct QuitRun {
    bool printed = false;
    // Counts the calls, so that the quit message is posted on the first one only.
    int loops = 0;
};

// Posts the quit, then runs the default message loop, which finds it in the queue and halts the
// unit. The 7 is an exit code to recognise later.
void WINAPI QuitDoEvents(CODEUNIT unit, DWORD user) {
    if (reinterpret_cast<QuitRun *>(user)->loops++ == 0) PostQuitMessage(7);
    QV_CallBackDoEvents(unit, 0);
}
void WINAPI QuitDebugPrint(CODEUNIT, const char *, DWORD user) {
    reinterpret_cast<QuitRun *>(user)->printed = true;
}
// The loop is long enough for DoEvents to be called before it ends. The print after it is the
// witness: printed stays false unless the loop finishes.
BSTRA WINAPI LongLoop(CODEUNIT, const char *, DWORD) {
    return OA_SysAllocStringA("Sub Main\r\nFor i = 1 To 100000000\r\nNext\r\nDebug.Print i\r\nEnd Sub\r\n");
}

TEST(CallBack, DefaultDoEventsHaltsAtQuitAndPostsItAgain) {
    QuitRun run;
    CODEUNIT unit = CU_CreateCodeUnit();
    ASSERT_NE(unit, nullptr);
    CB_FUNCTIONS table = {QuitDebugPrint, QuitDoEvents, nullptr, LongLoop, nullptr};
    IDispatch *callback = CB_CreateCallBack(nullptr, &table, reinterpret_cast<DWORD>(&run));
    CU_SetCallBack(unit, callback);
    CU_DoEventsPut(unit, -1);
    EXPECT_EQ(CU_Start(unit, "loop.qvb"), -1);
    CU_Run(unit, 0);
    EXPECT_GE(run.loops, 1);
    EXPECT_FALSE(run.printed) << "the macro was halted inside its loop";
    EXPECT_EQ(CU_IsActive(unit), 0);
    MSG msg;
    // Asserted because msg is not filled in otherwise. PM_REMOVE also takes the quit off this
    // thread's queue, where it would end the message loop of a later test.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit message is posted again";
    EXPECT_EQ(msg.wParam, 7u);
    CU_SetCallBack(unit, nullptr);
    callback->Release();
    static_cast<IUnknown *>(unit)->Release();
}

}  // namespace
