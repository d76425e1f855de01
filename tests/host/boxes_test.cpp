// Message boxes and input boxes of a running macro, met as a user meets them: the macro
// runs on a worker thread, this thread waits for the box, checks what it shows, answers
// it and checks what the macro received. A halt-all from the host closes an open box.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "macro_worker_fixture.h"

namespace {

// Drives real message and input boxes from outside while a macro waits on them. Each test starts
// its macro with RunInBackground, finds the box by class and caption within this wait, checks it,
// and answers it with a posted message or a halt. Finish has to succeed before the printed output
// is checked, since the macro is still running until then. Null windows stop a test at once, as
// the later checks need the handle.
constexpr DWORD kBoxWait = 8000;

class BoxesTest : public MacroWorkerTest {
protected:
    // Sends what a real click would: the button's id with BN_CLICKED, and its handle. Posting
    // returns at once, so the test thread never waits on the box's own thread.
    static void Press(HWND box, int id) {
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
    }

};

TEST_F(BoxesTest, MsgBoxShowsPromptUnderTheUnitsCaptionAndAnswersTheButton) {
    // 3 asks for Yes, No and Cancel and 32 for the question icon, which is why an OK button must
    // be absent below.
    RunInBackground(L"    Debug.Print MsgBox(\"Save the changes?\", 3 + 32)\r\n");
    HWND box = gui::WaitForTopWindow(L"#32770", L"Quorvel Basic", kBoxWait);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(gui::TextOf(GetDlgItem(box, 0xFFFF)), L"Save the changes?");
    EXPECT_NE(GetDlgItem(box, IDYES), nullptr);
    EXPECT_NE(GetDlgItem(box, IDNO), nullptr);
    EXPECT_NE(GetDlgItem(box, IDCANCEL), nullptr);
    EXPECT_EQ(GetDlgItem(box, IDOK), nullptr);
    gui::SaveScreenshot(box, "boxes_msgbox_question");
    Press(box, IDNO);
    ASSERT_TRUE(Finish());
    EXPECT_EQ(error, 0);
    // IDNO is 7, and the % is Basic's type mark for an Integer.
    EXPECT_EQ(Printed(0), L"7%");
    // The second search starts where 6 was found, so 7 must come after it. Other notifications may
    // lie between them.
    auto opened = std::find(callback.notifications.begin(), callback.notifications.end(), 6);
    ASSERT_NE(opened, callback.notifications.end());
    EXPECT_NE(std::find(opened, callback.notifications.end(), 7), callback.notifications.end());
}

TEST_F(BoxesTest, MsgBoxStatementTakesTitleByTypeAndTheCaptionTheHostSet) {
    BSTR caption = SysAllocString(L"Ledger Host");
    // Set before the macro starts, so that the second box, which names no title, can show it. In
    // the first box the string in second place is taken as the title, where a number would be the
    // type.
    ASSERT_EQ(unit->put_Caption(caption), S_OK);
    SysFreeString(caption);
    RunInBackground(L"    MsgBox \"First\", \"Given title\"\r\n    MsgBox \"Second\"\r\n"
                    L"    Debug.Print \"done\"\r\n");
    HWND first = gui::WaitForTopWindow(L"#32770", L"Given title", kBoxWait);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(gui::TextOf(GetDlgItem(first, 0xFFFF)), L"First");
    EXPECT_NE(GetDlgItem(first, IDOK), nullptr);
    Press(first, IDOK);
    HWND second = gui::WaitForTopWindow(L"#32770", L"Ledger Host", kBoxWait);
    ASSERT_NE(second, nullptr);
    gui::SaveScreenshot(second, "boxes_msgbox_host_caption");
    Press(second, IDOK);
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Printed(0), L"done");
}

// Nothing presses a button here: HaltAll alone must close each box. The output is searched for
// "after" instead of being expected empty, because the InputBox line is itself a Debug.Print and
// may still print its result.
TEST_F(BoxesTest, HaltAllClosesTheOpenBoxAndEndsTheMacro) {
    // A box with OK and Cancel, one with OK alone, and an input box.
    const wchar_t *const shows[] = {
        L"    MsgBox \"Waiting for the host\", 1\r\n",
        L"    MsgBox \"Waiting for the host\"\r\n",
        L"    Debug.Print InputBox(\"Waiting for the host\")\r\n",
    };
    int shown = 0;
    for (const wchar_t *show : shows) {
        // One callback serves all three rounds, so output from the round before must go first.
        callback.printed.clear();
        RunInBackground(std::wstring(show) + L"    Debug.Print \"after\"\r\n");
        HWND box = gui::WaitForTopWindow(L"#32770", L"Quorvel Basic", kBoxWait);
        ASSERT_NE(box, nullptr);
        gui::SaveScreenshot(box, "boxes_halted_" + std::to_string(++shown));
        // The record learns its window as the box is activated.
        VARIANT_BOOL done = VARIANT_FALSE;
        ASSERT_EQ(unit->HaltAll(&done), S_OK);
        // Waits until the window is really destroyed, since HaltAll may return before the box's
        // thread has closed it.
        EXPECT_TRUE(gui::WaitFor([&] { return !IsWindow(box); }, kBoxWait));
        ASSERT_TRUE(Finish());
        // The halt takes effect at the end of the box's statement: the next line never runs.
        for (size_t i = 0; i < callback.printed.size(); ++i) EXPECT_NE(Printed(i), L"after");
        VARIANT_BOOL idle = VARIANT_FALSE;
        EXPECT_EQ(unit->IsIdle(&idle), S_OK);
        EXPECT_EQ(idle, VARIANT_TRUE);
    }
}

// The rule of the engine's dialog units: (x, 2y, w, 2h) mapped, then halved across and
// divided by 3 down.
RECT EngineRect(HWND dialog, int x, int y, int w, int h) {
    // With base units of 8 by 16 pixels, x 14 and y 24 go in as 14 and 48, map to 28 and 96, and
    // come out as 14 and 32. Doubling before the mapping loses less to whole-number rounding.
    RECT r = {x, 2 * y, x + w, 2 * (y + h)};
    MapDialogRect(dialog, &r);
    // The edges are divided, not the width and height, so a size can be a pixel off its own scaled
    // value. That is why the test compares right and bottom edges.
    return {r.left / 2, r.top / 3, r.right / 2, r.bottom / 3};
}

TEST_F(BoxesTest, InputBoxHasItsControlsWhereTheUnitsPutThemAndAnswersTheText) {
    RunInBackground(
        L"    Debug.Print \"[\" & InputBox(\"Your name:\", \"Greeting\", \"Bob\") & \"]\"\r\n");
    HWND box = gui::WaitForTopWindow(L"#32770", L"Greeting", kBoxWait);
    ASSERT_NE(box, nullptr);
    struct Expected {
        const wchar_t *windowClass;
        int id;
        const wchar_t *text;
        int x, y, w, h;
        DWORD style;
    };
    // The rows stand in the order in which gui::Children lists the controls, as row i is checked
    // against child i.
    const Expected controls[] = {
        {L"Static", 0xFFFF, L"Your name:", 14, 6, 340, 12, SS_NOPREFIX},
        // The edit control draws its border itself and takes WS_BORDER out of its style.
        {L"Edit", 100, L"Bob", 14, 24, 340, 18, ES_AUTOHSCROLL | WS_TABSTOP},
        {L"Button", IDOK, L"OK", 380, 5, 60, 18, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {L"Button", IDCANCEL, L"Cancel", 380, 24, 60, 18, WS_TABSTOP},
    };
    std::vector<HWND> children = gui::Children(box);
    // Must stop the test on a different count, as the loop and the later uses of children[1] index
    // without a check.
    ASSERT_EQ(children.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const Expected &e = controls[i];
        HWND c = children[i];
        EXPECT_EQ(_wcsicmp(gui::ClassOf(c).c_str(), e.windowClass), 0) << "control " << i;
        EXPECT_EQ(GetDlgCtrlID(c), e.id) << "control " << i;
        EXPECT_EQ(gui::TextOf(c), e.text) << "control " << i;
        RECT want = EngineRect(box, e.x, e.y, e.w, e.h), got = gui::ClientRectIn(c);
        EXPECT_EQ(got.left, want.left) << "control " << i;
        EXPECT_EQ(got.top, want.top) << "control " << i;
        EXPECT_EQ(got.right, want.right) << "control " << i;
        EXPECT_EQ(got.bottom, want.bottom) << "control " << i;
        DWORD style = static_cast<DWORD>(GetWindowLongW(c, GWL_STYLE));
        // Only the listed bits must be set; others may be there too. BS_PUSHBUTTON is 0, so Cancel
        // has no button style to list.
        EXPECT_EQ(style & e.style, e.style) << "control " << i << " style " << std::hex << style;
    }
    RECT client;
    GetClientRect(box, &client);
    RECT size = EngineRect(box, 0, 0, 460, 50);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
    RECT frame;
    GetWindowRect(box, &frame);
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    // Halving whole pixels can put the two centres one apart.
    EXPECT_LE(std::abs((frame.left + frame.right) / 2 - screenWidth / 2), 1) << "centred";
    EXPECT_EQ(SendMessageW(children[1], EM_GETLIMITTEXT, 0, 0), 255);

    // SendMessageW returns only when the text has been replaced, so the OK posted afterwards can't
    // overtake it.
    SendMessageW(children[1], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Ada Lovelace"));
    gui::SaveScreenshot(box, "boxes_inputbox");
    Press(box, IDOK);
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Printed(0), L"[Ada Lovelace]");
}

TEST_F(BoxesTest, InputBoxCancelledOrClosedAnswersEmptyEvenWithADefault) {
    // WM_COMMAND stands for a press of Cancel and WM_CLOSE for closing the window. Both must drop
    // the default "Bob", and the brackets in the macro show that an empty string was printed.
    const UINT closings[] = {WM_COMMAND, WM_CLOSE};
    for (UINT closing : closings) {
        callback.printed.clear();
        RunInBackground(L"    Debug.Print \"[\" & InputBox(\"Name?\", \"Ask\", \"Bob\") & \"]\"\r\n");
        HWND box = gui::WaitForTopWindow(L"#32770", L"Ask", kBoxWait);
        ASSERT_NE(box, nullptr);
        gui::SaveScreenshot(box, "boxes_inputbox_cancelled_" + std::to_string(closing));
        if (closing == WM_COMMAND)
            Press(box, IDCANCEL);
        else
            PostMessageW(box, WM_CLOSE, 0, 0);
        ASSERT_TRUE(Finish());
        EXPECT_EQ(Printed(0), L"[]") << "closed by message " << closing;
    }
}

TEST_F(BoxesTest, InputBoxWithAPositionPutsItsCornerThere) {
    // The default is left out between two commas, so 80 and 120 are read as the position, and OK
    // answers an empty text.
    RunInBackground(L"    Debug.Print InputBox(\"Where?\", \"Placed\", , 80, 120)\r\n");
    HWND box = gui::WaitForTopWindow(L"#32770", L"Placed", kBoxWait);
    ASSERT_NE(box, nullptr);
    RECT frame;
    GetWindowRect(box, &frame);
    // Only the corner matters, so the size is 0. It is compared with the outer window in screen
    // coordinates, not with the client area.
    RECT corner = EngineRect(box, 80, 120, 0, 0);
    gui::SaveScreenshot(box, "boxes_inputbox_placed");
    EXPECT_EQ(frame.left, corner.left);
    EXPECT_EQ(frame.top, corner.top);
    Press(box, IDOK);
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Printed(0), L"");
}

}  // namespace
