// File streams seen from the host: whatever way a macro's run ends, what it wrote is on
// disk; streams that outlive runs close with the unit; a waiting write holds no engine
// lock; the host's blocked keywords keep macros away from the file system.
#include <windows.h>

#include <string>

#include "host_unit_fixture.h"

namespace {

// A file of the test's own under the prefix's TEMP folder, removed again at the end.
class FileStreamsTest : public HostUnitTest {
protected:
    void SetUp() override {
        HostUnitTest::SetUp();
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        path = std::wstring(folder) + L"qvb-host-streams-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
        DeleteFileW(path.c_str());
    }
    void TearDown() override {
        HostUnitTest::TearDown();
        DeleteFileW(path.c_str());
    }

    // The file's bytes read with every sharing mode, so an open stream does not stop it;
    // "(none)" when there is no file.
    std::string Contents() const {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return "(none)";
        char bytes[256];
        DWORD got = 0;
        ReadFile(file, bytes, sizeof bytes, &got, nullptr);
        CloseHandle(file);
        return std::string(bytes, got);
    }
    // Whether no stream holds the file any more (ours never share deletion).
    bool Released() const {
        std::wstring moved = path + L".moved";
        if (!MoveFileW(path.c_str(), moved.c_str())) return false;
        MoveFileW(moved.c_str(), path.c_str());
        return true;
    }
    std::wstring Quoted() const { return L"\"" + path + L"\""; }

public:
    long RunOnThisThread(const std::wstring &body) { return RunMain(body); }

protected:
    // The host's call of a procedure without arguments; whether it succeeded.
    bool Call(const wchar_t *procedure) {
        BSTR name = SysAllocString(procedure);
        VARIANT_BOOL ok = 0;
        EXPECT_EQ(unit->Call0(name, &ok), S_OK);
        SysFreeString(name);
        return ok == VARIANT_TRUE;
    }

    std::wstring path;
};

// The run writes a line to a stream it never closes and then ends in its own way.
TEST_F(FileStreamsTest, EveryEndOfARunLeavesTheDataOnDisk) {
    struct Case {
        const wchar_t *ending;
        long error;
    };
    const Case cases[] = {
        {L"", 0},                                   // Main ends
        {L"End\r\n", 0},                            // End
        {L"Error 10080\r\n", 10080},                // an unhandled error stops the run
        {L"Dim z As Integer\r\nz = 1 \\ z\r\n", 10061},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "ending: " << std::string(c.ending, c.ending + wcslen(c.ending)));
        std::wstring body = L"Open " + Quoted() + L" For Output As #1\r\nPrint #1, \"kept\"\r\n" + c.ending;
        callback.macros[L"C:\\M\\main.qvb"] = L"Sub Main\r\n" + body + L"End Sub\r\n";
        BSTR name = SysAllocString(L"C:\\M\\main.qvb");
        VARIANT_BOOL ok = 0;
        ASSERT_EQ(unit->Start(name, &ok), S_OK);
        SysFreeString(name);
        ASSERT_EQ(ok, VARIANT_TRUE);
        VARIANT_BOOL active = 0;
        EXPECT_EQ(unit->Run(0, &active), S_OK);
        EXPECT_EQ(QV_ErrorNumber(unit), c.error);
        // At an error stop the run still exists; its data is on disk all the same.
        EXPECT_EQ(Contents(), "kept\r\n");
        VARIANT_BOOL halted = 0;
        unit->HaltAll(&halted);
        EXPECT_TRUE(Released());
        EXPECT_EQ(Contents(), "kept\r\n");
    }
}

// Stop pauses the run; HaltAll ends it. The data is on disk at the pause already.
TEST_F(FileStreamsTest, HaltAllOfAPausedRunClosesItsStreams) {
    callback.macros[L"C:\\M\\main.qvb"] =
        L"Sub Main\r\nOpen " + Quoted() + L" For Output As #4\r\nWrite #4, \"paused\", 1\r\nStop\r\n"
        L"Print #4, \"never\"\r\nEnd Sub\r\n";
    ASSERT_TRUE(Start(L"C:\\M\\main.qvb"));
    VARIANT_BOOL flag = 0;
    ASSERT_EQ(unit->Run(0, &flag), S_OK);
    ASSERT_EQ(unit->IsStopped(&flag), S_OK);
    ASSERT_EQ(flag, VARIANT_TRUE);
    EXPECT_EQ(Contents(), "\"paused\",1\r\n");
    EXPECT_FALSE(Released());
    unit->HaltAll(&flag);
    EXPECT_TRUE(Released());
    EXPECT_EQ(Contents(), "\"paused\",1\r\n");
}

// A shared number outlives the run that opened it: a later run of another macro goes
// on writing to it; unloading the modules leaves it open, releasing the unit closes it.
TEST_F(FileStreamsTest, SharedStreamsCloseWithTheUnit) {
    EXPECT_EQ(RunMain(L"Open " + Quoted() + L" For Output As #300\r\nPrint #300, \"one\"\r\n"), 0);
    EXPECT_EQ(Contents(), "one\r\n");
    EXPECT_EQ(RunMain(L"Print #300, \"two\"\r\n", L"C:\\M\\other.qvb"), 0);
    EXPECT_EQ(Contents(), "one\r\ntwo\r\n");
    callback.macros[L"C:\\M\\loaded.qvb"] = L"Sub Go\r\nPrint #300, \"three\";\r\nEnd Sub\r\n";
    ASSERT_TRUE(Load(L"C:\\M\\loaded.qvb"));
    EXPECT_TRUE(Call(L"Go"));
    EXPECT_TRUE(Unload(L"C:\\M\\loaded.qvb"));
    EXPECT_EQ(Contents(), "one\r\ntwo\r\nthree");
    EXPECT_FALSE(Released());
    unit->Release();
    unit = nullptr;
    EXPECT_TRUE(Released());
}

// A host's call into an idle unit is a run of its own: the streams its module opened
// close when the call returns.
TEST_F(FileStreamsTest, AHostCallClosesTheStreamsItsModuleOpened) {
    callback.macros[L"C:\\M\\loaded.qvb"] =
        L"Sub Go\r\nOpen " + Quoted() + L" For Output As #2\r\nPrint #2, \"called\"\r\nEnd Sub\r\n";
    ASSERT_TRUE(Load(L"C:\\M\\loaded.qvb"));
    EXPECT_TRUE(Call(L"Go"));
    EXPECT_TRUE(Released());
    EXPECT_EQ(Contents(), "called\r\n");
    EXPECT_TRUE(Unload(L"C:\\M\\loaded.qvb"));
}

// A module the run used keeps no stream open once the run is over, even one the host
// loaded, which stays loaded.
TEST_F(FileStreamsTest, TheEndOfTheRunClosesTheStreamsOfTheModulesItUsed) {
    callback.macros[L"C:\\M\\helper.qvb"] =
        L"Sub Record()\r\nOpen " + Quoted() + L" For Append As #5\r\nPrint #5, \"used\"\r\nEnd Sub\r\n";
    callback.macros[L"C:\\M\\main.qvb"] = L"'#Uses \"C:\\M\\helper.qvb\"\r\nSub Main\r\nRecord\r\nEnd Sub\r\n";
    ASSERT_TRUE(Load(L"C:\\M\\helper.qvb"));
    ASSERT_TRUE(Start(L"C:\\M\\main.qvb"));
    VARIANT_BOOL active = 0;
    EXPECT_EQ(unit->Run(0, &active), S_OK);
    EXPECT_EQ(QV_ErrorNumber(unit), 0);
    EXPECT_TRUE(Released());
    EXPECT_EQ(Contents(), "used\r\n");
    EXPECT_TRUE(Unload(L"C:\\M\\helper.qvb"));
}

// While a stream's platform write waits (a pipe nobody reads yet), the engine lock is
// free: a request on another unit from another thread gets through.
struct PipeWriter {
    FileStreamsTest *test;
    std::wstring body;
    long error = -1;
};

DWORD WINAPI RunPipeWriter(void *parameter) {
    auto *writer = static_cast<PipeWriter *>(parameter);
    writer->error = writer->test->RunOnThisThread(writer->body);
    return 0;
}

DWORD WINAPI AskOtherUnit(void *parameter) {
    VARIANT_BOOL active = VARIANT_TRUE;
    static_cast<ICodeUnit *>(parameter)->IsActive(&active);
    return 0;
}

TEST_F(FileStreamsTest, AWaitingWriteHoldsNoEngineLock) {
    std::wstring pipeName = L"\\\\.\\pipe\\qvb-streams-" + std::to_wstring(GetCurrentProcessId());
    HANDLE pipe = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0,
                                   0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    ICodeUnit *other = static_cast<ICodeUnit *>(QV_CreateCodeUnit());
    ASSERT_NE(other, nullptr);
    PipeWriter writer{this, L"Open \"" + pipeName + L"\" For Output As #1\r\nPrint #1, String(40000, \"x\")\r\n"
                            L"Close #1\r\n"};
    HANDLE thread = CreateThread(nullptr, 0, RunPipeWriter, &writer, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The writer fills its buffer and then waits in the platform's write.
    EXPECT_EQ(WaitForSingleObject(thread, 1000), static_cast<DWORD>(WAIT_TIMEOUT));
    HANDLE asker = CreateThread(nullptr, 0, AskOtherUnit, other, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(asker, 5000), static_cast<DWORD>(WAIT_OBJECT_0)) << "the engine lock was held";
    char bytes[4096];
    DWORD got = 0, total = 0;
    while (ReadFile(pipe, bytes, sizeof bytes, &got, nullptr) && got) total += got;
    EXPECT_EQ(WaitForSingleObject(thread, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(asker, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(writer.error, 0);
    EXPECT_EQ(total, 40002u);
    CloseHandle(asker);
    CloseHandle(thread);
    CloseHandle(pipe);
    other->Release();
}

// The file statements and builtins are keywords a host can block.
TEST_F(FileStreamsTest, BlockedFileKeywordsDoNotCompile) {
    BSTR blocked = SysAllocString(L"Open Kill Dir");
    ASSERT_EQ(unit->put_BlockedKeywords(blocked), S_OK);
    SysFreeString(blocked);
    const wchar_t *const bodies[] = {
        L"Open \"x.txt\" For Output As #1\r\n",
        L"Kill \"x.txt\"\r\n",
        L"Debug.Print Dir(\"*.*\")\r\n",
    };
    for (const wchar_t *body : bodies) {
        EXPECT_EQ(RunMain(body), 10540);
        EXPECT_EQ(Contents(), "(none)");
    }
    EXPECT_EQ(RunMain(L"Debug.Print FreeFile\r\n"), 0);
}

}  // namespace
