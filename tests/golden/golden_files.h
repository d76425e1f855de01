// What the golden-file runners share: the case folders as Wine sees the source tree,
// text read and written as bytes (one character per byte), and line-end variants.
#pragma once

#include <string>
#include <vector>

namespace golden {

// tests/<name>/ with a trailing backslash.
std::wstring CaseFolder(const char *name);

// The NAME.qvb files of a folder, sorted.
std::vector<std::wstring> CaseFiles(const std::wstring &folder);

bool ReadText(const std::wstring &path, std::wstring *text);
void WriteText(const std::wstring &path, const std::wstring &text);

// The text with every CR LF turned into a bare CR.
std::wstring BareCr(const std::wstring &text);

// The text cut after each line end (CR LF, LF or bare CR); the last piece may lack one.
std::vector<std::wstring> SplitLines(const std::wstring &text);

// path with its extension replaced.
std::wstring Sibling(const std::wstring &path, const wchar_t *extension);

}  // namespace golden
