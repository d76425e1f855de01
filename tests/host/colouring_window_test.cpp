// Syntax colouring as the editing area shows it: every character's colour read back from
// the RichEdit character formats (EM_GETCHARFORMAT over a one-character selection) while
// the editor runs on a thread of its own and the test types, pastes and deletes through
// window messages. Screenshots of coloured sheets go under build/screenshots.
#include <gtest/gtest.h>

#include <richedit.h>

#include <string>
#include <vector>

#include "../golden/golden_files.h"
#include "editor_host.h"

namespace {

constexpr DWORD kStyle = BES_TOOLBAR | BES_STATUSBAR | BES_FILECOMMANDS | BES_EDITBUTTONS;
constexpr COLORREF kRed = RGB(255, 0, 0);

// The editor of the window tests with what reading colours needs.
class ColourHost : public editor_test::EditorHost {
public:
    explicit ColourHost(DWORD style = kStyle) : EditorHost(style, 720, 520) {}

    LRESULT SendEdit(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(Edit(), message, wParam, lParam, SMTO_NORMAL, 8000, &result);
        return static_cast<LRESULT>(result);
    }
    HWND Edit() const { return Child(106); }

    bool Open(const std::wstring &path) { return editor_test::Open(*this, path); }
    bool OpenText(const wchar_t *name, const std::wstring &text) {
        std::wstring path = std::wstring(L"" QV_BINARY_DIR) + L"\\" + name;
        for (auto &c : path)
            if (c == L'/') c = L'\\';
        golden::WriteText(path, text);
        return Open(path);
    }

    int LineCount() const { return static_cast<int>(SendEdit(EM_GETLINECOUNT)); }
    LONG LineStart(int line) const { return static_cast<LONG>(SendEdit(EM_LINEINDEX, line - 1)); }
    void Caret(int line, int column = 0) const {
        LONG at = LineStart(line) + column;
        SendEdit(EM_SETSEL, at, at);
    }
    // Characters as typed: each goes through the editing area's key handling.
    void Type(const std::wstring &text) const {
        for (wchar_t c : text) SendEdit(WM_CHAR, c, 1);
    }
    void Key(int key) const {
        SendEdit(WM_KEYDOWN, key, 1);
        SendEdit(WM_KEYUP, key, 0xC0000001);
    }
    void Replace(LONG start, LONG end, const std::wstring &text) const {
        SendEdit(EM_SETSEL, start, end);
        SendEdit(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    }
    std::wstring Text() const { return gui::TextOf(Edit()); }

    std::wstring LineText(int line) const {
        wchar_t buffer[1024] = {};
        *reinterpret_cast<WORD *>(buffer) = 1000;
        LRESULT n = SendEdit(EM_GETLINE, line - 1, reinterpret_cast<LPARAM>(buffer));
        std::wstring text(buffer, n > 0 ? n : 0);
        while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
        return text;
    }

    // The colour of one character, from the character format of a selection over it.
    COLORREF ColourAt(LONG at) const {
        CHARRANGE range = {at, at + 1};
        SendEdit(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        CHARFORMATW format = {};
        format.cbSize = sizeof format;
        SendEdit(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        return (format.dwEffects & CFE_AUTOCOLOR) ? RGB(0, 0, 0) : format.crTextColor;
    }

    // A line in the form of the colouring's golden files: "{n}" before each change of
    // colour (0 black, 1 to 4 the editor's table), "{E}" for the error red, "{{" for a
    // brace; the selection is put back afterwards so reading moves no caret.
    std::wstring Styled(int line) const {
        CHARRANGE kept = {};
        SendEdit(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&kept));
        COLORREF table[4];
        for (int i = 0; i < 4; ++i) table[i] = static_cast<COLORREF>(Send(BEM_GETCOLOR, i));
        std::wstring text = LineText(line), out;
        LONG start = LineStart(line);
        wchar_t current = L'0';
        for (size_t i = 0; i < text.size(); ++i) {
            COLORREF colour = ColourAt(start + static_cast<LONG>(i));
            wchar_t index = colour == RGB(0, 0, 0) ? L'0' : L'?';
            for (int k = 0; k < 4 && index == L'?'; ++k)
                if (colour == table[k]) index = static_cast<wchar_t>(L'1' + k);
            if (index == L'?' && colour == kRed) index = L'E';
            if (index != current) out += std::wstring(L"{") + index + L"}";
            current = index;
            out += text[i];
            if (text[i] == L'{') out += L'{';
        }
        SendEdit(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&kept));
        return out;
    }
};

std::vector<std::wstring> Lines(const std::wstring &text) {
    std::vector<std::wstring> lines;
    for (std::wstring line : golden::SplitLines(text)) {
        while (!line.empty() && (line.back() == L'\r' || line.back() == L'\n')) line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Every golden case of the colouring model, loaded as a sheet, reads back from the
// control as the model states it (the extension names need an extension of that name,
// which the case after this one covers with a real one).
TEST(ColouringWindow, GoldenCasesReadBackFromTheCharacterFormats) {
    ColourHost host;
    ASSERT_NE(host.editor, nullptr);
    int cases = 0;
    for (const std::wstring &path : golden::CaseFiles(golden::CaseFolder("colouring"))) {
        if (path.find(L"extensions") != std::wstring::npos) continue;
        std::wstring styled;
        ASSERT_TRUE(golden::ReadText(golden::Sibling(path, L".styled"), &styled)) << path.c_str();
        ASSERT_TRUE(host.Open(path)) << path.c_str();
        std::vector<std::wstring> expected = Lines(styled);
        ASSERT_GE(host.LineCount(), static_cast<int>(expected.size())) << path.c_str();
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(host.Styled(static_cast<int>(i) + 1), expected[i])
                << path.c_str() << " line " << i + 1;
        ++cases;
        if (path.find(L"keywords_and_comments") != std::wstring::npos)
            EXPECT_FALSE(gui::SaveScreenshot(host.editor, "colouring_sheet").empty());
    }
    EXPECT_GE(cases, 6);
}

TEST(ColouringWindow, TypedLineStaysBlackUntilTheCaretLeavesIt) {
    ColourHost host;
    ASSERT_TRUE(host.OpenText(L"colour_typing.qvb", L"Sub Main\r\n\r\nEnd Sub\r\n"));
    EXPECT_EQ(host.Styled(1), L"{1}Sub{0} Main");
    host.Caret(2);
    host.Type(L"dim x as integer ' count");
    // The engine's spelling comes only with the colours, once the caret has left.
    EXPECT_EQ(host.Styled(2), L"dim x as integer ' count");
    host.Key(VK_DOWN);
    EXPECT_EQ(host.Styled(2), L"{1}Dim{0} x {1}As{0} {1}Integer{0} {4}' count");
    EXPECT_EQ(host.Styled(3), L"{1}End{0} {1}Sub");
    // A quote typed into a coloured line makes the rest a string once the caret leaves.
    host.Caret(2, 4);
    host.Type(L"\"");
    EXPECT_EQ(host.Styled(2), L"Dim \"x As Integer ' count");
    host.Caret(1);
    EXPECT_EQ(host.Styled(2), L"{1}Dim{0} \"x As Integer ' count");
    // Closing the string again gives the words back their colours.
    host.Caret(2, 6);
    host.Type(L"\"");
    host.Caret(3);
    EXPECT_EQ(host.Styled(2), L"{1}Dim{0} \"x\" {1}As{0} {1}Integer{0} {4}' count");
    // Enter splits a line: the line left behind is coloured, the new caret line is plain.
    host.Caret(2, 7);
    host.Type(L"\r");
    EXPECT_EQ(host.LineCount(), 5);
    // Reading a line selects in it, which moves the caret: the caret line is read first.
    EXPECT_EQ(host.Styled(3), L" As Integer ' count");
    EXPECT_EQ(host.Styled(2), L"{1}Dim{0} \"x\"");
    host.Caret(1);
    EXPECT_EQ(host.Styled(3), L" {1}As{0} {1}Integer{0} {4}' count");
    EXPECT_EQ(host.Text(), L"Sub Main\r\nDim \"x\"\r\n As Integer ' count\r\nEnd Sub\r\n");
    EXPECT_FALSE(gui::SaveScreenshot(host.editor, "colouring_typed").empty());
}

TEST(ColouringWindow, PastedAndDeletedLinesAreRecolouredAtOnce) {
    ColourHost host;
    ASSERT_TRUE(host.OpenText(L"colour_paste.qvb", L"Sub Main\r\nEnd Sub\r\n"));
    // A paste of continued lines: every line before the caret's is coloured at once.
    host.Replace(host.LineStart(2), host.LineStart(2),
                 L"x = Len(a) + _\r\n\tLen(b) ' two\r\nrem done {\\}\r\nif x then");
    EXPECT_EQ(host.LineCount(), 6);
    // The caret line is read first: reading another line moves the caret off it.
    EXPECT_EQ(host.Styled(5), L"if x thenEnd Sub");
    EXPECT_EQ(host.Styled(2), L"x = {3}Len{0}(a) + _");
    EXPECT_EQ(host.Styled(3), L"\t{3}Len{0}(b) {4}' two");
    EXPECT_EQ(host.Styled(4), L"{4}Rem done {{\\}");
    EXPECT_EQ(host.Styled(5), L"{1}If{0} x thenEnd {1}Sub");
    host.Caret(5, 9);
    host.Type(L"\r");
    EXPECT_EQ(host.Styled(6), L"End Sub");
    EXPECT_EQ(host.Styled(5), L"{1}If{0} x {1}Then");
    // Deleting lines 3 to 4 joins what is left into the caret line, shown plain.
    host.Replace(host.LineStart(3), host.LineStart(5), L"");
    EXPECT_EQ(host.LineCount(), 5);
    EXPECT_EQ(host.Styled(3), L"If x Then");
    EXPECT_EQ(host.Styled(2), L"x = {3}Len{0}(a) + _");
    EXPECT_EQ(host.Styled(4), L"{1}End{0} {1}Sub");
    host.Caret(3, 0);
    host.Type(L"' ");
    host.Caret(1);
    EXPECT_EQ(host.Styled(3), L"{4}' If x Then");
    EXPECT_EQ(host.Text(), L"Sub Main\r\nx = Len(a) + _\r\n' If x Then\r\nEnd Sub\r\n");
}

// Recolouring is no edit: after a line was changed and coloured as the caret left it,
// Undo still puts the line's old text back, and it is coloured again.
TEST(ColouringWindow, UndoTakesBackTheEditNotTheColouring) {
    ColourHost host;
    ASSERT_TRUE(host.OpenText(L"colour_undo.qvb", L"Sub Main\r\n\tx = 1\r\nEnd Sub\r\n"));
    host.Caret(2, 1);
    host.Type(L"rem ");
    host.Caret(1);
    EXPECT_EQ(host.Styled(2), L"\t{4}Rem x = 1");
    EXPECT_NE(host.SendEdit(EM_CANUNDO), 0);
    host.SendEdit(EM_UNDO);
    EXPECT_EQ(host.Text(), L"Sub Main\r\n\tx = 1\r\nEnd Sub\r\n");
    host.Caret(3);
    EXPECT_EQ(host.Styled(2), L"\tx = 1");
    EXPECT_EQ(host.Styled(1), L"{1}Sub{0} Main");
}

// Print colours the line being typed on first, as the caret would on leaving it.
TEST(ColouringWindow, PrintColoursTheLineBeingTyped) {
    ColourHost host;
    ASSERT_TRUE(host.OpenText(L"colour_print.qvb", L"Sub Main\r\n\r\nEnd Sub\r\n"));
    host.Caret(2);
    host.Type(L"dim x");
    EXPECT_EQ(host.Styled(2), L"dim x");
    host.Send(WM_COMMAND, 106, 0);  // Print; its boxes are ended as they come
    host.Settle();
    EXPECT_EQ(host.Styled(2), L"{1}Dim{0} x");
}

TEST(ColouringWindow, SetColorRecoloursEveryLine) {
    ColourHost host;
    ASSERT_TRUE(host.OpenText(L"colour_set.qvb", L"Sub Main ' start\r\n\tx = Len(\"a\")\r\nEnd Sub"));
    struct {
        int index;
        COLORREF colour;
    } const changes[] = {{0, RGB(200, 0, 100)}, {2, RGB(10, 150, 10)}, {3, RGB(90, 90, 90)}};
    for (const auto &change : changes) {
        EXPECT_EQ(host.Send(BEM_SETCOLOR, change.index, change.colour), 0);
        EXPECT_EQ(static_cast<COLORREF>(host.Send(BEM_GETCOLOR, change.index)), change.colour);
    }
    EXPECT_EQ(host.Send(BEM_SETCOLOR, 5, RGB(1, 2, 3)), 1);
    EXPECT_EQ(host.Send(BEM_GETCOLOR, 5), 0);
    EXPECT_EQ(host.ColourAt(host.LineStart(1)), RGB(200, 0, 100));
    EXPECT_EQ(host.ColourAt(host.LineStart(1) + 9), RGB(90, 90, 90));
    EXPECT_EQ(host.ColourAt(host.LineStart(2) + 5), RGB(10, 150, 10));
    EXPECT_EQ(host.ColourAt(host.LineStart(3) + 4), RGB(200, 0, 100));
    EXPECT_EQ(host.Styled(2), L"\tx = {3}Len{0}(\"a\")");
    EXPECT_EQ(host.Text(), L"Sub Main ' start\r\n\tx = Len(\"a\")\r\nEnd Sub");
    EXPECT_FALSE(gui::SaveScreenshot(host.editor, "colouring_set_color").empty());
}

TEST(ColouringWindow, AddedExtensionNamesJoinTheSecondSet) {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    {
        ColourHost host;
        ASSERT_TRUE(host.OpenText(L"colour_extension.qvb", L"Dict.Add 1, 2\r\nx = Dict.Count\r\n"));
        EXPECT_EQ(host.Styled(1), L"Dict.Add 1, 2");
        CLSID id;
        IDispatch *dictionary = nullptr;
        ASSERT_TRUE(SUCCEEDED(CLSIDFromProgID(L"Scripting.Dictionary", &id)));
        ASSERT_TRUE(SUCCEEDED(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                               reinterpret_cast<void **>(&dictionary))));
        host.Send(BEM_SETEXTPREFIX, 0, reinterpret_cast<LPARAM>(L"Dict."));
        EXPECT_EQ(host.Send(BEM_ADDEXTENSION, 0, reinterpret_cast<LPARAM>(dictionary)), 0);
        // The members are words of the second set; the extension's own entry is written
        // "Dict." in the list, which is no word and stays black.
        EXPECT_EQ(host.Styled(1), L"Dict.{2}Add{0} 1, 2");
        EXPECT_EQ(host.Styled(2), L"x = Dict.{2}Count");
        EXPECT_EQ(host.Styled(3), L"");
        EXPECT_EQ(host.LineCount(), 3);
        dictionary->Release();
    }
    CoUninitialize();
}

// A macro past the area's character limit, opened over another long one (which gives the
// editor a new area), is coloured to its last line and still takes typing.
TEST(ColouringWindow, LongMacroLoadsColouredAndTakesTyping) {
    ColourHost host;
    std::wstring text;
    for (int i = 0; i < 2000; ++i)
        text += L"\tIf Len(name" + std::to_wstring(i) + L") > 0 Then x = x + 1 ' count\r\n";
    ASSERT_GT(text.size(), 65534u);
    ASSERT_TRUE(host.OpenText(L"colour_long_1.qvb", text));
    HWND first = host.Edit();
    ASSERT_TRUE(host.OpenText(L"colour_long_2.qvb", L"Sub Main\r\n" + text + L"End Sub\r\n"));
    EXPECT_NE(host.Edit(), first);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_TRUE(IsWindowVisible(host.Edit()));
    EXPECT_EQ(host.LineCount(), 2003);
    const std::wstring line = L"\t{1}If{0} {3}Len{0}(name1499) > 0 {1}Then{0} x = x + 1 {4}' count";
    EXPECT_EQ(host.Styled(1501), line);
    EXPECT_EQ(host.Styled(2002), L"{1}End{0} {1}Sub");
    host.Caret(1001, 1);
    host.Type(L"rem ");
    host.Type(L"\r");
    EXPECT_EQ(host.LineCount(), 2004);
    EXPECT_EQ(host.Styled(1001), L"\t{4}Rem ");
    EXPECT_EQ(host.Styled(2003), L"{1}End{0} {1}Sub");
    // Enter carried the line's indent over to the new line.
    EXPECT_EQ(host.Text().size(), text.size() + 26);
    // The new area keeps the old one's id, styles and place under the toolbar.
    EXPECT_EQ(GetDlgCtrlID(host.Edit()), 106);
    LONG style = GetWindowLongW(host.Edit(), GWL_STYLE);
    EXPECT_TRUE((style & ES_MULTILINE) && (style & ES_NOHIDESEL) && (style & WS_VSCROLL));
    EXPECT_EQ(gui::ClientRectIn(host.Edit()).top, gui::ClientRectIn(host.Child(100)).bottom);
    EXPECT_FALSE(gui::SaveScreenshot(host.editor, "colouring_long_macro").empty());
}

TEST(ColouringWindow, ErrorLineIsRedUntilItIsEditedAway) {
    ColourHost host;
    ASSERT_TRUE(host.OpenText(L"colour_error.qvb",
                              L"Sub Main\r\n\tDim a As Integer\r\n\ta = 40000\r\nEnd Sub\r\n"));
    host.Send(BEM_RUN, 0, 1);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISBREAK) != 0; }, 8000));
    EXPECT_EQ(host.Styled(3), L"{E}\ta = 40000");
    EXPECT_EQ(host.Styled(2), L"\t{1}Dim{0} a {1}As{0} {1}Integer");
    host.Send(BEM_RUN, 0, 0);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISRUNNING) == 0; }, 8000));
    EXPECT_EQ(host.Styled(3), L"{E}\ta = 40000");
    EXPECT_FALSE(gui::SaveScreenshot(host.editor, "colouring_error_line").empty());
    // An edit on the line ends the mark: plain while typed on, coloured when left.
    host.Caret(3, 9);
    host.Key(VK_BACK);
    EXPECT_EQ(host.Styled(3), L"\ta = 4000");
    host.Caret(1);
    EXPECT_EQ(host.Styled(3), L"\ta = 4000");
    host.Send(BEM_RUN, 0, 1);
    ASSERT_TRUE(gui::WaitFor([&] { return host.Send(BEM_ISRUNNING) == 0; }, 8000));
    EXPECT_EQ(host.Styled(3), L"\ta = 4000");
    EXPECT_EQ(host.Styled(4), L"{1}End{0} {1}Sub");
}

}  // namespace
