// examples/ask.qvb as a user meets it: the name typed into its InputBox is greeted in a
// message box and offered again, from the saved setting, on the next run.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "gui_support.h"
#include "host_unit_fixture.h"

namespace {

constexpr DWORD kWait = 8000;

std::wstring ExampleText(const char *name) {
    std::ifstream file(std::string(QV_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    std::wstring text;
    for (char c : bytes.str()) {
        if (c == '\n' && (text.empty() || text.back() != L'\r')) text += L'\r';
        text += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    return text;
}

class ExampleAskTest : public HostUnitTest {
protected:
    void SetUp() override {
        HostUnitTest::SetUp();
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Quorvel Basic\\Ask Example");
        callback.macros[L"C:\\M\\ask.qvb"] = ExampleText("ask.qvb");
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Quorvel Basic\\Ask Example");
        HostUnitTest::TearDown();
    }

    // Runs the example on a worker thread; answers its InputBox with `name` (after
    // checking the default it offers) and returns the greeting it shows.
    std::wstring RunAnswering(const std::wstring &offered, const std::wstring &name,
                              const std::string &screenshot) {
        long error = -1;
        gui::Worker worker([&] {
            BSTR text = SysAllocString(L"C:\\M\\ask.qvb");
            VARIANT_BOOL ok = 0, active = 0;
            unit->Start(text, &ok);
            SysFreeString(text);
            if (ok) unit->Run(0, &active);
            error = QV_ErrorNumber(unit);
        });
        HWND ask = gui::WaitForTopWindow(L"#32770", L"Ask", kWait);
        EXPECT_NE(ask, nullptr);
        if (!ask) return L"<no input box>";
        HWND edit = GetDlgItem(ask, 100);
        EXPECT_EQ(gui::TextOf(GetDlgItem(ask, 0xFFFF)), L"What is your name?");
        EXPECT_EQ(gui::TextOf(edit), offered);
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
        gui::SaveScreenshot(ask, screenshot + "_input");
        PostMessageW(ask, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(gui::WaitFor([&] { return !IsWindow(ask); }, kWait));
        HWND greeting = gui::WaitForTopWindow(L"#32770", L"Ask", kWait);
        EXPECT_NE(greeting, nullptr);
        std::wstring shown = greeting ? gui::TextOf(GetDlgItem(greeting, 0xFFFF)) : L"";
        if (greeting) {
            gui::SaveScreenshot(greeting, screenshot + "_greeting");
            PostMessageW(greeting, WM_COMMAND, IDOK, 0);
        }
        EXPECT_TRUE(worker.Join(kWait));
        EXPECT_EQ(error, 0);
        return shown;
    }
};

TEST_F(ExampleAskTest, GreetsTheNameAndOffersItAgainNextTime) {
    EXPECT_EQ(RunAnswering(L"", L"Grace", "example_ask"), L"Hello, Grace! I will remember you.");
    EXPECT_EQ(RunAnswering(L"Grace", L"", "example_ask_cancel"), L"Maybe next time.");
}

}  // namespace
