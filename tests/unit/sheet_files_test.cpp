// The sheets' window-free rules: the file dialogs' filter, uses comments and their paths,
// writing a file so that a failure loses nothing, and the text rules of Tab, Enter and
// break points that follow edits.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "editor/sheets/line_edits.h"
#include "editor/sheets/macro_files.h"
#include "editor/sheets/sheet.h"

namespace {

using namespace qv::editor;

TEST(SheetFiles, FilterPairsTypeNamesWithExtensions) {
    struct {
        const wchar_t *names, *extensions;
        std::wstring filter;
    } const cases[] = {
        {L"Quorvel Basic|All Files", L"QVB|*",
         std::wstring(L"Quorvel Basic (*.QVB)\0*.QVB\0All Files (*.*)\0*.*\0\0", 49)},
        {L"Macros", L"MAC", std::wstring(L"Macros (*.MAC)\0*.MAC\0\0", 22)},
        // A name without its extension ends the pairs.
        {L"One|Two|Three", L"A|B", std::wstring(L"One (*.A)\0*.A\0Two (*.B)\0*.B\0\0", 29)},
    };
    for (const auto &c : cases) EXPECT_EQ(FileDialogFilter(c.names, c.extensions), c.filter) << c.names;
    EXPECT_EQ(DefaultExtension(L"QVB|*"), L"QVB");
    EXPECT_EQ(DefaultExtension(L"MAC"), L"MAC");
    EXPECT_EQ(DefaultExtension(L""), L"QVB");
    EXPECT_EQ(DefaultExtension(L"|TXT"), L"QVB");
}

TEST(SheetFiles, UsesCommentsAtLineStartsInAnyCase) {
    struct {
        const wchar_t *text;
        std::vector<std::wstring> names;
    } const cases[] = {
        {L"'#Uses \"lib.qvb\"\r\nSub Main\r\nEnd Sub\r\n", {L"lib.qvb"}},
        {L" \t'# uses  \"  a.qvb  \"\r\n'#USES\"b.qvb\"\n'#uSeS \"c d.qvb", {L"a.qvb", L"b.qvb", L"c d.qvb"}},
        {L"'#Uses \"up to the line end\r\n'#Uses \"next\"", {L"up to the line end", L"next"}},
        // Not at a line start, not a uses comment, or no quote: skipped.
        {L"x '#Uses \"a\"\r\n' #Uses \"b\"\r\n'#Use \"c\"\r\n'#Uses d\r\n", {}},
        // An empty name ends the scan.
        {L"'#Uses \"a\"\r\n'#Uses \"  \"\r\n'#Uses \"b\"\r\n", {L"a"}},
        {L"", {}},
    };
    for (const auto &c : cases) EXPECT_EQ(UsesNames(c.text), c.names) << c.text;
}

TEST(SheetFiles, UsesPathsStartFromTheSheetsFolder) {
    struct {
        const wchar_t *name, *sheet, *path;
    } const cases[] = {
        {L"lib.qvb", L"C:\\Macros\\Report.qvb", L"C:\\Macros\\lib.qvb"},
        {L"C:\\x.qvb", L"C:\\Macros\\Report.qvb", L"C:\\x.qvb"},
        {L"sub\\..\\lib.qvb", L"C:\\Macros\\Report.qvb", L"C:\\Macros\\lib.qvb"},
        {L"\\top.qvb", L"C:\\Macros\\Report.qvb", nullptr},  // from the root: as given
        {L"D:lib.qvb", L"C:\\Macros\\Report.qvb", nullptr},  // has a drive: as given
    };
    for (const auto &c : cases) {
        std::wstring expected = c.path ? c.path : StoredSheetName(c.name);
        EXPECT_EQ(UsesPath(c.name, c.sheet), expected) << c.name;
    }
    // An internal sheet name gives no folder: the name is taken from the current one.
    EXPECT_EQ(UsesPath(L"lib.qvb", L"*internal"), StoredSheetName(L"lib.qvb"));
}

std::wstring TempFolder() {
    wchar_t path[MAX_PATH];
    GetTempPathW(MAX_PATH, path);
    std::wstring folder = std::wstring(path) + L"qv_sheet_files";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\";
}

std::string ReadBytes(const std::wstring &path) {
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<none>";
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read) bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

int FilesIn(const std::wstring &folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
    int count = 0;
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++count;
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return count;
}

// A disk that fills up after a few bytes.
bool WriteHalf(HANDLE file, const char *bytes, size_t size) {
    DWORD written = 0;
    WriteFile(file, bytes, static_cast<DWORD>(size / 2), &written, nullptr);
    return false;
}

TEST(SheetFiles, SafeWriteReplacesTheFileOnlyWhenEverythingWasWritten) {
    std::wstring folder = TempFolder();
    std::wstring target = folder + L"target.qvb";
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(target.c_str());
    const std::string text = "Sub Main\r\n\tDebug.Print \"\xE9\"\r\nEnd Sub\r\n";
    EXPECT_EQ(WriteFileSafely(target, text), WriteResult::Written);
    EXPECT_EQ(ReadBytes(target), text);
    EXPECT_EQ(WriteFileSafely(target, "second"), WriteResult::Written);  // replaces
    EXPECT_EQ(ReadBytes(target), "second");
    // The disk fills: the old file stays whole and the partial new one is removed.
    EXPECT_EQ(WriteFileSafely(target, text, WriteHalf), WriteResult::WriteFailed);
    EXPECT_EQ(ReadBytes(target), "second");
    EXPECT_EQ(FilesIn(folder), 1);
    // A read-only target is not replaced.
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(WriteFileSafely(target, text), WriteResult::ReadOnly);
    EXPECT_EQ(ReadBytes(target), "second");
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    // A folder in its place and a missing folder.
    EXPECT_EQ(WriteFileSafely(folder.substr(0, folder.size() - 1), text), WriteResult::ReadOnly);
    EXPECT_EQ(WriteFileSafely(folder + L"missing\\target.qvb", text), WriteResult::NoFolder);
    EXPECT_EQ(FilesIn(folder), 1);
    EXPECT_EQ(WriteFileSafely(target, ""), WriteResult::Written);  // an empty text is a file
    EXPECT_EQ(ReadBytes(target), "");
    DeleteFileW(target.c_str());
    RemoveDirectoryW(folder.c_str());
}

TEST(SheetLineEdits, OutdentTakesFourBlanksOrBlanksAndATab) {
    struct {
        const wchar_t *line;
        size_t width;
    } const cases[] = {
        {L"      six", 4}, {L"    four", 4}, {L"  \tA", 3},  {L"   \tA", 4}, {L"\tA", 1},
        {L"    \tA", 4},   {L"  two", 2},    {L"none", 0},  {L"", 0},      {L"\t\tA", 1},
    };
    for (const auto &c : cases) EXPECT_EQ(OutdentWidth(c.line), c.width) << c.line;
    EXPECT_EQ(LeadingIndent(L"\t  x = 1"), L"\t  ");
    EXPECT_EQ(LeadingIndent(L"x"), L"");
    EXPECT_EQ(LeadingIndent(L" \t "), L" \t ");
}

TEST(SheetLineEdits, BlockLinesLeaveOutALineTheSelectionOnlyTouches) {
    EXPECT_EQ(BlockLines(1, 3, true).last, 2);
    EXPECT_EQ(BlockLines(1, 3, false).last, 3);
    EXPECT_EQ(BlockLines(2, 2, true).last, 2);  // one line is never emptied
    EXPECT_EQ(BlockLines(1, 3, true).first, 1);
}

TEST(SheetLineEdits, BreakPointsFollowInsertedAndDeletedLines) {
    struct {
        std::vector<long> before;
        long first, delta;
        std::vector<long> after;
    } const cases[] = {
        {{3, 5, 9}, 4, 2, {3, 7, 11}},    // two lines after line 4
        {{3, 4, 5}, 4, 1, {3, 4, 6}},     // the changed line keeps its break point
        {{3, 6, 9}, 4, -2, {3, 7}},       // lines 5 and 6 deleted
        {{5, 6, 8, 10}, 4, -3, {5, 7}},   // several in one deleted block
        {{2, 7}, 4, 0, {2, 7}},
        {{}, 1, -5, {}},
    };
    for (const auto &c : cases) {
        std::vector<long> points = c.before;
        FollowLineChange(points, c.first, c.delta);
        EXPECT_EQ(points, c.after) << c.first << " " << c.delta;
    }
}

// Whole lines deleted from a line start take their own break points, and the line that
// moves up keeps its one; a deletion within lines keeps the first line's.
TEST(SheetLineEdits, TheFirstChangedLineOfInsertionsAndDeletions) {
    struct {
        long caretLine;
        bool atLineStart;
        long delta, first;
    } const cases[] = {
        {6, true, 2, 4},   // two lines typed or pasted: the caret below them
        {6, false, 1, 5},
        {3, true, -2, 2},  // lines 3 and 4 deleted from the start of line 3
        {3, false, -2, 3}, // from the end of line 3 to the end of line 5
        {3, true, 0, 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FirstChangedLine(c.caretLine, c.atLineStart, c.delta), c.first) << c.caretLine << " " << c.delta;
    std::vector<long> points = {3, 5, 6};  // whole lines 3 and 4 deleted
    FollowLineChange(points, FirstChangedLine(3, true, -2), -2);
    EXPECT_EQ(points, (std::vector<long>{3, 4}));
}

TEST(SheetList, RemovingKeepsTheCurrentSheet) {
    SheetList list;
    list.Append()->name = L"two";
    list.Append()->name = L"three";
    list.MakeCurrentIndex(3);
    list.Remove(1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Current().name, L"three");
    EXPECT_EQ(list.CurrentIndex(), 2);
    list.Remove(2);  // the current sheet is never removed
    EXPECT_EQ(list.Count(), 2);
    list.Remove(1);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Current().name, L"three");
    while (list.Append()) {
    }
    EXPECT_EQ(list.Count(), SheetList::kMaxSheets);
}

}  // namespace
