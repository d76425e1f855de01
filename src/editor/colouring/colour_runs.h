// Coloured text as runs: the text as the editing area shows it (keywords in the
// spelling of the engine's list, line ends as CR LF) and the colour of each stretch.
// The editor streams RTF; these runs state the same result in a form that reads back
// without a window, and their {n}text form is what the colouring tests compare.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editor/colouring/keyword_set.h"

namespace qv::editor {

struct ColourRun {
    int colour = 0;  // 0 black, 1 to 3 keyword sets, 4 comments
    size_t start = 0;
    size_t length = 0;
};

struct ColouredText {
    std::wstring shown;
    std::vector<ColourRun> runs;  // in order, covering `shown`; line ends in colour 0

    void Append(int colour, std::wstring_view text);
};

ColouredText ColourText(std::wstring_view text, const KeywordSets &sets);

// "{n}" before every change of colour within a line, each line starting in colour 0;
// a "{" of the text is written "{{".
std::wstring StyledText(const ColouredText &coloured);

}  // namespace qv::editor
