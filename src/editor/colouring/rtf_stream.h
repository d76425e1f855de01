// The Rich Text Format the editing area is streamed from: a header with the font,
// colours and paragraph layout, then the text coloured piece by piece.
//
// The control pulls the stream in buffers. Each Fill writes whole pieces while they
// fit and keeps 20 bytes of the buffer unused; a piece that does not fit waits in
// `pending` for the next buffer. Only a piece longer than a whole buffer is split, so
// that every call but the last makes progress (a call that writes nothing ends the
// stream for the control).
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "editor/colouring/colour_scanner.h"
#include "editor/colouring/colour_table.h"

namespace qv::editor {

class RtfStream {
public:
    static constexpr size_t kReserve = 20;

    // `reachesEnd`: the text runs to the end of the document (closed by "\par}").
    RtfStream(std::wstring_view text, const KeywordSets &sets, const ColourTable &colours,
              const RtfLayout &layout, bool reachesEnd);

    // Writes up to `size` bytes; 0 once everything was written.
    size_t Fill(char *buffer, size_t size);

    // The whole stream at once (tests, small ranges).
    std::string All();

private:
    void Header();
    void Encode(const ColourPiece &piece);
    void EncodeChar(wchar_t c);

    ColourScanner scanner;
    const ColourTable &colours;
    const RtfLayout &layout;
    bool reachesEnd;
    bool headerDone = false;
    bool finished = false;
    std::string pending;  // one encoded piece, reused so a piece costs no allocation
    size_t pendingAt = 0;
};

// The decimal text of a number, appended.
void AppendNumber(std::string &out, long number);

}  // namespace qv::editor

// The stream-in callback of the editing area's EM_STREAMIN: the cookie is the
// qv::editor::RtfStream to read. Exported, as the control calls it by address.
extern "C" DWORD CALLBACK RTFStreamInCallback(DWORD_PTR cookie, LPBYTE buffer, LONG size,
                                              LONG *written);
