// Golden-file helpers for the colouring and dialog source runners.
#include "golden_files.h"

#include <windows.h>

#include <algorithm>

namespace golden {

// Finds the golden cases on disk and moves their text in and out as one wide character per byte,
// so that a comparison sees the bytes themselves. CaseFolder gives the folder, CaseFiles lists its
// cases, ReadText loads one and Sibling names the file kept beside it. BareCr and SplitLines work
// on text already loaded.
std::wstring CaseFolder(const char *name) {
    std::string file = __FILE__;
    std::string folder = file.substr(0, file.rfind("/golden/")) + "/" + name + "/";
    std::wstring wide = L"Z:";
    for (char c : folder) wide += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return wide;
}

std::vector<std::wstring> CaseFiles(const std::wstring &folder) {
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*.qvb").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return files;
    do files.push_back(folder + found.cFileName);
    while (FindNextFileW(search, &found));
    FindClose(search);
    // FindNextFileW promises no order, so sorting keeps runs alike on every file system.
    std::sort(files.begin(), files.end());
    return files;
}

bool ReadText(const std::wstring &path, std::wstring *text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    text->clear();
    char buffer[4096];
    DWORD got = 0;
    // A successful read of 0 bytes marks the end of the file. The cast through unsigned char keeps
    // byte 0xE9 as 0x00E9 where a signed char would widen to 0xFFE9.
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got)
        for (DWORD i = 0; i < got; ++i) *text += static_cast<wchar_t>(static_cast<unsigned char>(buffer[i]));
    CloseHandle(file);
    return true;
}

void WriteText(const std::wstring &path, const std::wstring &text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    std::string bytes;
    // The reverse of ReadText: only the low byte is kept, so characters up to 0xFF come back
    // unchanged.
    for (wchar_t c : text) bytes += static_cast<char>(c);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

std::wstring BareCr(const std::wstring &text) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == L'\n' && i > 0 && text[i - 1] == L'\r')) out += text[i];
    return out;
}

std::vector<std::wstring> SplitLines(const std::wstring &text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        bool crLf = text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n';
        // Step onto the LF so that the pair ends one line, not two: "a\r\nb" gives "a\r\n" and
        // "b".
        if (crLf) ++i;
        if (crLf || text[i] == L'\n' || text[i] == L'\r') {
            lines.push_back(text.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::wstring Sibling(const std::wstring &path, const wchar_t *extension) {
    return path.substr(0, path.rfind(L'.')) + extension;
}

}  // namespace golden
