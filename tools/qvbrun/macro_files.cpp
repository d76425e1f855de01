// Finding and reading macro files for qvbrun's ReadMacro callback.
#include "macro_files.h"

#include <windows.h>

namespace {

// A colon counts too, so "C:name" is taken as having a folder.
bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/' || c == L':'; }

// The index runs one above the character it looks at, so the unsigned counter stops at zero
// without wrapping; an empty path gives npos.
size_t LastSeparator(const std::wstring &path) {
    for (size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1])) return i - 1;
    return std::wstring::npos;
}

}  // namespace

std::wstring Widen(const char *text) {
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    // The length includes the terminating zero because -1 was passed, hence n - 1. A failed
    // conversion gives 0 and ends as an empty string.
    std::wstring result(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1) MultiByteToWideChar(CP_ACP, 0, text, -1, result.data(), n);
    return result;
}

std::string Narrow(const std::wstring &text) {
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string result(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, result.data(), n, nullptr, nullptr);
    return result;
}

// With the main macro C:\m\a.qvb the name "b" becomes C:\m\b.qvb, while a name with any separator
// keeps its folder as given.
std::wstring ResolveMacroPath(const std::wstring &mainMacro, const std::wstring &name) {
    std::wstring path = name;
    size_t separator = LastSeparator(path);
    if (separator == std::wstring::npos) {
        size_t mainSeparator = LastSeparator(mainMacro);
        if (mainSeparator != std::wstring::npos) path = mainMacro.substr(0, mainSeparator + 1) + path;
        // The prefix moved the positions, so the separator is looked up again. For C:\v1.2\b the
        // last dot lies before it and belongs to the folder, so the extension is still added.
        separator = LastSeparator(path);
    }
    size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || (separator != std::wstring::npos && dot < separator))
        path += L".qvb";
    return path;
}

bool ReadMacroText(const std::wstring &path, std::string &text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    // The limit of 1 GB keeps the casts of the size below from losing bits.
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart < 0x40000000;
    if (ok) {
        text.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        // An empty file succeeds without a read, and a short read counts as failure.
        ok = text.empty() || (ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read,
                                       nullptr) && read == text.size());
    }
    CloseHandle(file);
    return ok;
}

std::string WithCarriageReturns(const std::string &text) {
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        // An existing pair stays as it is: "a\nb\r\n" becomes "a\r\nb\r\n". The test for i == 0
        // keeps a leading line feed from looking before the text.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) result.push_back('\r');
        result.push_back(text[i]);
    }
    return result;
}
