// Macro files without a window: the file dialogs' filter and default extension, the
// names of a text's uses comments, and writing a file so that a failure loses nothing.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qv::editor {

// The dialogs' filter from the `|`-separated type names and extensions taken pairwise:
// name + " (*." + ext + ")" NUL "*." + ext NUL for each pair, ended by one more NUL.
std::wstring FileDialogFilter(std::wstring_view typeNames, std::wstring_view extensions);

// The first of the extensions, "QVB" when there is none.
std::wstring DefaultExtension(std::wstring_view extensions);

// The names of the uses comments of a text, in order, up to the first empty one.
std::vector<std::wstring> UsesNames(std::wstring_view text);

// A uses name as a path: relative names (no leading "\" and no ":") are taken from the
// folder of `sheetName` unless that is an internal name; then made a full path.
std::wstring UsesPath(const std::wstring &name, const std::wstring &sheetName);

// Writes the bytes of a file. Answers false when fewer than all bytes were written.
using WriteFunction = bool (*)(HANDLE file, const char *bytes, size_t size);

// Why a write failed; Written when it did not.
enum class WriteResult { Written, NoFolder, ReadOnly, WriteFailed, ReplaceFailed };

// Writes `bytes` to a new file in the target's folder and, only when every byte was
// written and flushed, moves it over the target; on any failure the target is as it
// was and the new file is removed. `write` replaces the system's write (tests).
WriteResult WriteFileSafely(const std::wstring &path, std::string_view bytes,
                            WriteFunction write = nullptr);

}  // namespace qv::editor
