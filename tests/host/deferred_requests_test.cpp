// A host that pauses the macro from inside one of its callbacks: the request is deferred
// to the end of the statement in progress, which completes once and is not run again when
// the host continues.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tally_object.h"

namespace {

class DeferredRequestsTest : public TallyTest {
protected:
    void SetUp() override {
        TallyTest::SetUp();
        AddExtension(L"App.", object);
        callback.user = this;
    }
    // Starts the macro and runs it until it stops or ends; then continues it to its end.
    void RunPausedOnce(const std::wstring &body) {
        callback.macros[L"C:\\M\\pause.qvb"] = L"Sub Main\r\n" + body + L"End Sub\r\n";
        ASSERT_TRUE(Start(L"C:\\M\\pause.qvb"));
        VARIANT_BOOL flag = 0;
        ASSERT_EQ(unit->Run(0, &flag), S_OK);
        ASSERT_EQ(unit->IsStopped(&flag), S_OK);
        EXPECT_EQ(flag, VARIANT_TRUE) << "the request paused the macro";
        ASSERT_EQ(unit->Continue(&flag), S_OK);
        ASSERT_EQ(unit->Run(0, &flag), S_OK);
        EXPECT_EQ(QV_ErrorNumber(unit), 0);
    }

public:
    // The first call asks the running unit to stop; later ones do nothing.
    void PauseOnce() {
        if (paused) return;
        paused = true;
        VARIANT_BOOL ok = 0;
        unit->Stop(&ok);
    }

private:
    bool paused = false;
};

TEST_F(DeferredRequestsTest, PauseFromTheDebugPrintCallback) {
    callback.onPrint = [](FakeCallBack &self) { static_cast<DeferredRequestsTest *>(self.user)->PauseOnce(); };
    RunPausedOnce(L"Debug.Print \"a\"\r\nx = 1 + 2\r\nDebug.Print \"b\" & x\r\n");
    EXPECT_EQ(callback.printed, (std::vector<std::wstring>{L"a\r\n", L"b3\r\n"}));
}

TEST_F(DeferredRequestsTest, PauseFromInsideAMemberCall) {
    tally.onAdd = [this] { PauseOnce(); };
    RunPausedOnce(L"n = App.Add(2) * 10 + 1\r\nDebug.Print n\r\nApp.Add 5\r\nDebug.Print App.Total\r\n");
    EXPECT_EQ(callback.printed, (std::vector<std::wstring>{L"21&\r\n", L"7&\r\n"}));
}

}  // namespace
