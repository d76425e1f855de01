// The control's caption: the title, the current sheet's short name and the run state,
// in the order of the shell, and the title recovered from such a caption.
#pragma once

#include <string>

namespace qv::editor {

enum class RunState { Design, Run, Break };

const wchar_t *RunStateWord(RunState state);

// The file-name part of a sheet name, without the first of the `|`-separated
// extensions (compared without regard to case), lower case, " *" when modified.
std::wstring ShortSheetName(const std::wstring &sheetName, bool modified,
                            const std::wstring &fileExtensions);

std::wstring ComposeCaption(const std::wstring &title, const std::wstring &shortName,
                            RunState state, bool newShell);

std::wstring TitleFromCaption(const std::wstring &caption, bool newShell);

// The file-name part of a path: everything after its last backslash.
std::wstring FileNamePart(const std::wstring &path);

}  // namespace qv::editor
