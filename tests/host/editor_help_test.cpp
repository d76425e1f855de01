// The editor's help commands as the help engine sees them (through help_engine.h).
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "editor_host.h"
#include "help_engine.h"

namespace {

using editor_test::EditorHost;
using gui::HelpEngine;
using gui::HelpRequest;

constexpr DWORD kStyle = BES_TOOLBAR | BES_STATUSBAR | BES_FILECOMMANDS | BES_APPLICATION;
constexpr int kHelpContents = 18, kLanguageHelp = 19, kTopicSearch = 20;  // host list indexes

std::string LibraryHelpFile() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(GetModuleHandleA("QV_VUZ32.dll"), path, MAX_PATH);
    std::string file = path;
    return file.substr(0, file.rfind('.') + 1) + "HLP";
}

// The words the host's help callback was offered (on the editor's thread), and its answer.
std::mutex offeredLock;
std::vector<std::wstring> offeredWords;
std::atomic<long> helpAnswer{0};
long WINAPI RecordHelp(HWND, const wchar_t *word) {
    std::lock_guard<std::mutex> lock(offeredLock);
    offeredWords.push_back(word ? word : L"(null)");
    return helpAnswer;
}
std::vector<std::wstring> Offered() {
    std::lock_guard<std::mutex> lock(offeredLock);
    return offeredWords;
}
void ClearOffered() {
    std::lock_guard<std::mutex> lock(offeredLock);
    offeredWords.clear();
}

void PutCaret(EditorHost &host, const wchar_t *text, DWORD at) {
    HWND edit = host.Child(106);
    DWORD_PTR ignored;
    SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &ignored);
    SendMessageTimeoutW(edit, EM_SETSEL, at, at, SMTO_NORMAL, 5000, &ignored);
    host.Settle();
}

TEST(EditorHelp, CommandsAskTheHelpEngineForTheirFileAndTopic) {
    HelpEngine engine;
    std::string file = LibraryHelpFile();
    ASSERT_NE(file.find("QV_VUZ32.HLP"), std::string::npos) << file;
    ClearOffered();
    helpAnswer = 0;
    {
        EditorHost host(kStyle);
        host.Send(BEM_SETHELPCALLBACK, 0, reinterpret_cast<LPARAM>(RecordHelp));
        PutCaret(host, L"Sub Main\r\n  Print total_2\r\nEnd Sub\r\n", 20);
        struct {
            int index;
            UINT command;
            const char *key;
            const wchar_t *offered;  // null: the host's help callback is not asked
        } const cases[] = {
            {kHelpContents, HELP_CONTENTS, "", nullptr},   // the library's own help file
            {kLanguageHelp, HELP_CONTENTS, "", nullptr},   // the code unit's help file
            {kTopicSearch, HELP_PARTIALKEY, "total_2", L"total_2"},
        };
        size_t n = 0;
        for (const auto &c : cases) {
            SCOPED_TRACE(c.index);
            size_t asked = Offered().size();
            EXPECT_EQ(host.Send(BEM_COMMAND, c.index, 1), 1);
            ASSERT_TRUE(engine.WaitForCount(++n));
            HelpRequest r = engine.Requests().back();
            EXPECT_EQ(r.command, c.command);
            EXPECT_EQ(r.file, file);
            EXPECT_EQ(r.key, c.key);
            if (c.offered) {
                ASSERT_EQ(Offered().size(), asked + 1);
                EXPECT_EQ(Offered().back(), c.offered);
            } else {
                EXPECT_EQ(Offered().size(), asked);
            }
        }
        // A word the host's callback handles goes no further.
        helpAnswer = 1;
        PutCaret(host, L"Sub Main\r\n  Print total_2\r\nEnd Sub\r\n", 13);
        EXPECT_EQ(host.Send(BEM_COMMAND, kTopicSearch, 1), 1);
        host.Settle();
        EXPECT_EQ(Offered().back(), L"Print");
        EXPECT_EQ(engine.Requests().size(), n);
        // Between words the search starts from nothing; a help engine that refuses the
        // request leaves the editor as it was.
        helpAnswer = 0;
        engine.answer = 0;
        PutCaret(host, L"Sub Main\r\n  Print total_2\r\nEnd Sub\r\n", 10);
        std::wstring caption = host.Caption();
        EXPECT_EQ(host.Send(BEM_COMMAND, kTopicSearch, 1), 1);
        ASSERT_TRUE(engine.WaitForCount(++n));
        EXPECT_EQ(engine.Requests().back().command, static_cast<UINT>(HELP_PARTIALKEY));
        EXPECT_EQ(engine.Requests().back().key, "");
        EXPECT_EQ(Offered().back(), L"");
        EXPECT_EQ(host.boxesShown, 0);
        EXPECT_EQ(host.Caption(), caption);
        EXPECT_TRUE(IsWindowEnabled(host.editor));
        engine.answer = 1;
        gui::SaveScreenshot(host.editor, "editor_help");
    }
    // The closed control tells the help engine to quit for the code unit's help file.
    size_t n = engine.Requests().size();
    ASSERT_TRUE(engine.WaitForCount(n));
    std::vector<HelpRequest> all = engine.Requests();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().command, static_cast<UINT>(HELP_QUIT));
    EXPECT_EQ(all.back().file, file);
}

TEST(EditorHelp, F1AndShiftF1ReachTheEditorWhileItHasTheFocus) {
    HelpEngine engine;
    ClearOffered();
    helpAnswer = 1;  // the host handles every topic
    EditorHost host(kStyle);
    host.Send(BEM_SETHELPCALLBACK, 0, reinterpret_cast<LPARAM>(RecordHelp));
    PutCaret(host, L"Sub Main\r\n  MsgBox 1\r\nEnd Sub\r\n", 14);
    ASSERT_TRUE(editor_test::FocusEditingArea(host));
    host.Settle();
    gui::PressKeys({VK_F1});
    ASSERT_TRUE(gui::WaitFor([&] { host.Send(WM_NULL); return !Offered().empty(); }, 5000));
    EXPECT_EQ(Offered().back(), L"MsgBox");
    EXPECT_TRUE(engine.Requests().empty());
    gui::PressKeys({VK_SHIFT, VK_F1});
    ASSERT_TRUE(engine.WaitForCount(1));
    EXPECT_EQ(engine.Requests().back().command, static_cast<UINT>(HELP_CONTENTS));
    EXPECT_EQ(engine.Requests().back().file, LibraryHelpFile());
    EXPECT_EQ(Offered().size(), 1u);
    // The key did not reach the text.
    EXPECT_EQ(gui::TextOf(host.Child(106)), L"Sub Main\r\n  MsgBox 1\r\nEnd Sub\r\n");
    gui::SaveScreenshot(host.editor, "editor_help_keys");
}

}  // namespace
