// RTF generation for the editing area.
#include "editor/colouring/rtf_stream.h"

#include <cstring>

namespace qv::editor {

void AppendNumber(std::string &out, long number) {
    char digits[16];
    int n = 0;
    unsigned long magnitude = number < 0 ? 0ul - number : number;
    do digits[n++] = static_cast<char>('0' + magnitude % 10);
    while (magnitude /= 10);
    if (number < 0) out += '-';
    while (n) out += digits[--n];
}

RtfStream::RtfStream(std::wstring_view text, const KeywordSets &sets, const ColourTable &colours,
                     const RtfLayout &layout, bool reachesEnd)
    : scanner(text, sets), colours(colours), layout(layout), reachesEnd(reachesEnd) {
    pending.reserve(64);
}

void RtfStream::Header() {
    pending = "{\\rtf1\\ansi\\deff0\\deftab480\\deflang1033{\\fonttbl{\\f0\\fmodern\\fprq1 ";
    pending += layout.face;
    pending += ";}}{\\colortbl\\red0\\green0\\blue0;";
    for (int index = 0; index < ColourTable::kCount; ++index) {
        COLORREF colour = colours.Get(index);
        pending += "\\red";
        AppendNumber(pending, GetRValue(colour));
        pending += "\\green";
        AppendNumber(pending, GetGValue(colour));
        pending += "\\blue";
        AppendNumber(pending, GetBValue(colour));
        pending += ';';
    }
    pending += "}\\pard\\plain\\cf0\\f0\\fs";
    AppendNumber(pending, layout.heightTwips / 10);
    if (layout.bold) pending += "\\b";
    pending += "\\li";
    AppendNumber(pending, layout.startIndent);
    for (int stop : layout.tabStops) {
        pending += "\\tx";
        AppendNumber(pending, stop);
    }
    pending += "\r\n";
}

void RtfStream::EncodeChar(wchar_t c) {
    if (c == L'\\' || c == L'{' || c == L'}') {
        pending += '\\';
        pending += static_cast<char>(c);
    } else if (c < 0x80) {
        pending += static_cast<char>(c);
    } else {
        // The header declares \ansi: other characters go as their ANSI bytes in hex.
        char bytes[8];
        int n = WideCharToMultiByte(CP_ACP, 0, &c, 1, bytes, sizeof bytes, nullptr, nullptr);
        static const char hex[] = "0123456789abcdef";
        for (int i = 0; i < n; ++i) {
            unsigned char b = static_cast<unsigned char>(bytes[i]);
            pending += "\\'";
            pending += hex[b >> 4];
            pending += hex[b & 15];
        }
    }
}

void RtfStream::Encode(const ColourPiece &piece) {
    using Kind = ColourPiece::Kind;
    switch (piece.kind) {
    case Kind::Char: EncodeChar(piece.c); break;
    case Kind::Tab: pending += "\\tab "; break;
    case Kind::LineEnd: pending += piece.closesComment ? "}\\par " : "\\par "; break;
    case Kind::Keyword:
        if (piece.dot) pending += '.';
        pending += "{\\cf";
        AppendNumber(pending, piece.colour);
        pending += ' ';
        for (const wchar_t *c = piece.word; *c; ++c) EncodeChar(*c);
        pending += '}';
        break;
    case Kind::CommentOpen:
        pending += "{\\cf4 ";
        for (const wchar_t *c = piece.word; *c; ++c) EncodeChar(*c);
        break;
    case Kind::End:
        // A comment on a last line without a line end is closed too, or its group
        // would swallow the closing brace of the document.
        if (piece.closesComment) pending += '}';
        pending += reachesEnd ? "\\par}" : "}";
        finished = true;
        break;
    }
}

size_t RtfStream::Fill(char *buffer, size_t size) {
    size_t room = size > 2 * kReserve ? size - kReserve : size;
    size_t used = 0;
    while (used < room) {
        if (pendingAt == pending.size()) {
            if (finished) break;
            pending.clear();
            pendingAt = 0;
            if (!headerDone) {
                Header();
                headerDone = true;
            } else {
                Encode(scanner.Next());
            }
        }
        size_t left = pending.size() - pendingAt;
        if (left > room - used && used > 0) break;
        size_t n = left < room - used ? left : room - used;
        memcpy(buffer + used, pending.data() + pendingAt, n);
        pendingAt += n;
        used += n;
    }
    return used;
}

std::string RtfStream::All() {
    std::string out;
    char buffer[4096];
    while (size_t n = Fill(buffer, sizeof buffer)) out.append(buffer, n);
    return out;
}

}  // namespace qv::editor

// Nothing may escape into the control: a failure ends the stream with an error code.
extern "C" DWORD CALLBACK RTFStreamInCallback(DWORD_PTR cookie, LPBYTE buffer, LONG size,
                                              LONG *written) {
    if (written) *written = 0;
    if (!cookie || !buffer || size <= 0 || !written) return ERROR_INVALID_PARAMETER;
    try {
        auto *stream = reinterpret_cast<qv::editor::RtfStream *>(cookie);
        *written = static_cast<LONG>(stream->Fill(reinterpret_cast<char *>(buffer),
                                                  static_cast<size_t>(size)));
        return 0;
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
