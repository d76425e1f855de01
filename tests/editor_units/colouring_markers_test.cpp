// The break-point bullets and the marker indent of the editing area, read back from the
// paragraph formats while the editor runs on its own thread. The debugger's commands set
// a sheet's break points and call ShowBreakMarker; these tests do the same on the
// editor's thread and then drive the window through messages.
#include <gtest/gtest.h>

#include <richedit.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../host/gui_support.h"
#include "editor/basic_editor.h"

namespace {

using qv::editor::BasicEditor;

constexpr DWORD kStyle = BES_TOOLBAR | BES_STATUSBAR | BES_FILECOMMANDS;

class MarkerHost {
public:
    MarkerHost()
        : thread([this] {
              // Another test of this program may have registered the classes already.
              static bool registered = qv::editor::RegisterEditorClasses(GetModuleHandleW(nullptr));
              (void)registered;
              editor = CreateWindowExW(0, QV_EDITOR_CLASS, L"Quorvel Basic",
                                       kStyle | WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 640, 420,
                                       nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
          }) {}
    ~MarkerHost() {
        thread.Call([this] { DestroyWindow(editor); });
    }

    LRESULT SendEdit(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(GetDlgItem(editor, 106), message, wParam, lParam, SMTO_NORMAL, 8000, &result);
        return static_cast<LRESULT>(result);
    }
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(editor, message, wParam, lParam, SMTO_NORMAL, 8000, &result);
        return static_cast<LRESULT>(result);
    }
    bool Open(const wchar_t *name, const char *text) const {
        std::wstring path = std::wstring(L"" QV_BINARY_DIR) + L"\\" + name;
        for (auto &c : path)
            if (c == L'/') c = L'\\';
        FILE *file = _wfopen(path.c_str(), L"wb");
        if (!file) return false;
        std::fputs(text, file);
        std::fclose(file);
        return Send(BEM_OPENMACRO, 0, reinterpret_cast<LPARAM>(path.c_str())) != 0;
    }
    // Runs on the editor's thread, between its messages.
    bool OnEditor(const std::function<void(BasicEditor &)> &work) {
        return thread.Call([this, work] { work(*BasicEditor::From(editor)); });
    }
    void SetBreakPoints(const std::vector<long> &lines) {
        OnEditor([lines](BasicEditor &e) {
            e.sheets.Current().breakPoints = lines;
            for (long line : lines) e.ShowBreakMarker(line, true);
        });
    }
    std::vector<long> BreakPoints() {
        std::vector<long> lines;
        OnEditor([&lines](BasicEditor &e) { lines = e.sheets.Current().breakPoints; });
        return lines;
    }
    int MarkerIndent() {
        int indent = -1;
        OnEditor([&indent](BasicEditor &e) { indent = e.markerIndent; });
        return indent;
    }
    void Caret(int line, int column = 0) const {
        LRESULT at = SendEdit(EM_LINEINDEX, line - 1) + column;
        SendEdit(EM_SETSEL, at, at);
    }
    // "B" for a line with its bullet at indent 0, "-" for one at the marker indent
    // without numbering, "?" for anything else; one character per line.
    std::string Marks() {
        int indent = MarkerIndent();
        int lines = static_cast<int>(SendEdit(EM_GETLINECOUNT));
        std::string marks;
        for (int line = 1; line <= lines; ++line) {
            Caret(line);
            PARAFORMAT format = {};
            format.cbSize = sizeof format;
            SendEdit(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
            if (format.wNumbering == PFN_BULLET && format.dxStartIndent == 0) marks += 'B';
            else if (format.wNumbering == 0 && format.dxStartIndent == indent) marks += '-';
            else marks += '?';
        }
        return marks;
    }

    HWND editor = nullptr;

private:
    gui::WindowThread thread;
};

constexpr char kMacro[] =
    "Sub Main\r\n"
    "\tx = 1\r\n"
    "\ty = 2\r\n"
    "\tz = 3\r\n"
    "End Sub";

TEST(ColouringMarkers, BulletsSitInTheMarkerIndentAndFollowTheirLines) {
    MarkerHost host;
    ASSERT_NE(host.editor, nullptr);
    ASSERT_TRUE(host.Open(L"colour_markers.qvb", kMacro));
    int indent = host.MarkerIndent();
    EXPECT_GT(indent, 20);
    EXPECT_LT(indent, 400);
    EXPECT_EQ(host.Marks(), "-----");
    host.SetBreakPoints({2, 4});
    EXPECT_EQ(host.Marks(), "-B-B-");
    EXPECT_FALSE(gui::SaveScreenshot(host.editor, "colouring_markers").empty());
    // A new colour recolours every line and keeps the bullets.
    EXPECT_EQ(host.Send(BEM_SETCOLOR, 0, RGB(128, 0, 128)), 0);
    EXPECT_EQ(host.Marks(), "-B-B-");
    // A line typed in before them moves them down; the new line has none.
    host.Caret(1, 8);
    host.SendEdit(WM_CHAR, '\r', 1);
    EXPECT_EQ(host.BreakPoints(), (std::vector<long>{3, 5}));
    EXPECT_EQ(host.Marks(), "--B-B-");
    // Joining line 5 to line 4 drops line 5's break point.
    LRESULT from = host.SendEdit(EM_LINEINDEX, 3), to = host.SendEdit(EM_LINEINDEX, 4);
    from += host.SendEdit(EM_LINELENGTH, from);
    to += host.SendEdit(EM_LINELENGTH, to);
    host.SendEdit(EM_SETSEL, from, to);
    host.SendEdit(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
    EXPECT_EQ(host.BreakPoints(), (std::vector<long>{3}));
    EXPECT_EQ(host.Marks(), "--B--");
    // Clearing a marker gives the line its indent back.
    host.OnEditor([](BasicEditor &e) {
        e.sheets.Current().breakPoints.clear();
        e.ShowBreakMarker(3, false);
    });
    EXPECT_EQ(host.Marks(), "-----");
}

TEST(ColouringMarkers, AFontChangeKeepsTheBulletsAndMovesTheIndent) {
    MarkerHost host;
    ASSERT_TRUE(host.Open(L"colour_markers_font.qvb", kMacro));
    host.SetBreakPoints({3});
    int before = host.MarkerIndent();
    HFONT large = CreateFontW(-32, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              FIXED_PITCH | FF_MODERN, L"Courier New");
    host.Send(BEM_SETFONT, reinterpret_cast<WPARAM>(large), 0);
    EXPECT_GT(host.MarkerIndent(), before);
    EXPECT_EQ(host.Marks(), "--B--");
    host.Caret(1);
    EXPECT_FALSE(gui::SaveScreenshot(host.editor, "colouring_markers_font").empty());
    CHARFORMATW format = {};
    format.cbSize = sizeof format;
    host.SendEdit(EM_SETSEL, 0, -1);
    host.SendEdit(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    EXPECT_TRUE(format.dwMask & CFM_BOLD);
    EXPECT_TRUE(format.dwEffects & CFE_BOLD);
    EXPECT_FALSE(format.dwEffects & CFE_ITALIC);
    EXPECT_GT(format.yHeight, 300);
}

}  // namespace
