// Macro files without a window; see macro_files.h.
#include "editor/sheets/macro_files.h"

#include "editor/sheets/sheet.h"

namespace qv::editor {

namespace {

// The next `|`-separated field of `list` from `at`; `at` moves past its separator.
std::wstring_view NextField(std::wstring_view list, size_t &at) {
    size_t bar = list.find(L'|', at);
    size_t end = bar == std::wstring_view::npos ? list.size() : bar;
    std::wstring_view field = list.substr(at, end - at);
    // After the last field `at` is one past the size, which tells the callers' loop to stop. A
    // size alone would not do: "a|" still has an empty second field at that position. Calling
    // again with `at` beyond the size would make substr throw.
    at = bar == std::wstring_view::npos ? list.size() + 1 : bar + 1;
    return field;
}

bool Blank(wchar_t c) { return c == L' ' || c == L'\t'; }

size_t SkipBlanks(std::wstring_view text, size_t at) {
    while (at < text.size() && Blank(text[at])) ++at;
    return at;
}

// The name of a uses comment that starts at `at` (a line start); npos when the line is
// none. `end` is where the name stops.
size_t UsesNameAt(std::wstring_view text, size_t at, size_t &end) {
    at = SkipBlanks(text, at);
    if (text.substr(at, 2) != L"'#") return std::wstring_view::npos;
    at = SkipBlanks(text, at + 2);
    // The length is tested first because the comparison reads four characters straight from the
    // pointer. Upper and lower case count as equal.
    if (at + 4 > text.size() ||
        CompareStringOrdinal(text.data() + at, 4, L"USES", 4, TRUE) != CSTR_EQUAL)
        return std::wstring_view::npos;
    at = SkipBlanks(text, at + 4);
    if (at >= text.size() || text[at] != L'"') return std::wstring_view::npos;
    at = SkipBlanks(text, at + 1);
    // A name without its closing quote stops at the end of the line or of the text.
    end = text.find_first_of(L"\"\r\n", at);
    if (end == std::wstring_view::npos) end = text.size();
    return at;
}

// Writes in pieces of at most 1 MB, moving on by what was really written. A write of zero bytes
// counts as a failure, or the loop would never end. An empty buffer succeeds at once.
bool WriteAll(HANDLE file, const char *bytes, size_t size) {
    while (size > 0) {
        DWORD chunk = size > 0x100000 ? 0x100000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(file, bytes, chunk, &written, nullptr) || written == 0) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

std::wstring FolderOf(const std::wstring &path) {
    size_t slash = path.find_last_of(L"\\/");
    // The slash is kept because "C:" alone would mean the drive's current folder, not its root.
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash + 1);
}

}  // namespace

// Pairs the two lists field by field and stops with the shorter one. "Macro" and "bas" give "Macro
// (*.bas)", a null, "*.bas" and a null; one more null ends the whole filter, as the file dialogs
// require.
std::wstring FileDialogFilter(std::wstring_view typeNames, std::wstring_view extensions) {
    std::wstring filter;
    size_t nameAt = 0, extAt = 0;
    while (nameAt <= typeNames.size() && extAt <= extensions.size()) {
        std::wstring_view name = NextField(typeNames, nameAt);
        std::wstring_view ext = NextField(extensions, extAt);
        filter.append(name).append(L" (*.").append(ext).append(L")");
        filter.push_back(L'\0');
        filter.append(L"*.").append(ext);
        filter.push_back(L'\0');
    }
    filter.push_back(L'\0');
    return filter;
}

std::wstring DefaultExtension(std::wstring_view extensions) {
    size_t at = 0;
    std::wstring_view first = NextField(extensions, at);
    return first.empty() ? std::wstring(L"QVB") : std::wstring(first);
}

std::vector<std::wstring> UsesNames(std::wstring_view text) {
    std::vector<std::wstring> names;
    for (size_t line = 0; line < text.size();) {
        size_t end = 0;
        size_t start = UsesNameAt(text, line, end);
        if (start != std::wstring_view::npos) {
            size_t last = end;
            while (last > start && text[last - 1] == L' ') --last;
            if (last == start) break;
            names.emplace_back(text.substr(start, last - start));
        }
        size_t next = text.find_first_of(L"\r\n", line);
        if (next == std::wstring_view::npos) break;
        // CR LF is stepped over as one line end, a lone CR or LF as one character.
        line = next + (text.substr(next, 2) == L"\r\n" ? 2 : 1);
    }
    return names;
}

std::wstring UsesPath(const std::wstring &name, const std::wstring &sheetName) {
    std::wstring path = name;
    // A name that starts with a backslash or holds a colon is taken as it stands. Otherwise
    // "lib.bas" used from "C:\\m\\a.bas" becomes "C:\\m\\lib.bas".
    bool relative = !name.empty() && name[0] != L'\\' && name.find(L':') == std::wstring::npos;
    if (relative && !sheetName.empty() && sheetName[0] != L'*') {
        size_t slash = sheetName.find_last_of(L'\\');
        if (slash != std::wstring::npos) path = sheetName.substr(0, slash + 1) + name;
    }
    return StoredSheetName(path);
}

// Writes a temporary file beside the target and then moves it over the target, so a failed write
// leaves the old contents alone. The same folder keeps both on one volume, which the move needs as
// it is not allowed to copy.
WriteResult WriteFileSafely(const std::wstring &path, std::string_view bytes, WriteFunction write) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    // The invalid value has all bits set, so without the first test a file that does not exist yet
    // would count as read-only.
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return WriteResult::ReadOnly;
    wchar_t temporary[MAX_PATH];
    // With 0 as its number this call also creates the file, so each later failure has to delete
    // it.
    if (!GetTempFileNameW(FolderOf(path).c_str(), L"qvb", 0, temporary)) return WriteResult::NoFolder;
    HANDLE file = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFileW(temporary);
        return WriteResult::NoFolder;
    }
    bool written = (write ? write : WriteAll)(file, bytes.data(), bytes.size()) && FlushFileBuffers(file);
    // The file was opened without sharing, so it must be closed before it can be moved or deleted.
    CloseHandle(file);
    if (!written) {
        DeleteFileW(temporary);
        return WriteResult::WriteFailed;
    }
    if (!MoveFileExW(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temporary);
        return WriteResult::ReplaceFailed;
    }
    return WriteResult::Written;
}

}  // namespace qv::editor
