/*
 * Cuts a sheet's text into strings that fit a printed page. SheetLines splits the text, then each
 * line goes through ExpandTabs and on to WrapLine. Tabs have to go first, because WrapLine counts
 * characters and would take a tab for one column. The functions share no state.
 */
#include "editor/printing/page_layout.h"

#include <stdio.h>

namespace qv::printing {

namespace {

bool WordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '_';
}

}  // namespace

std::vector<std::string> SheetLines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        // In "a\r\nb" the CR ends "a" and the LF is skipped here, so the pair ends one line and
        // not two.
        if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::string ExpandTabs(const std::string &line) {
    std::string out;
    for (char c : line) {
        if (out.size() >= kMaxLineLength) break;
        if (c == '\t') {
            // A tab gives at least one blank: from column 5 it adds three, from column 4 a full
            // four.
            do out += ' ';
            while (out.size() % kTabColumns != 0 && out.size() < kMaxLineLength);
        } else {
            out += c;
        }
    }
    if (out.size() > kMaxLineLength) out.resize(kMaxLineLength);
    return out;
}

std::vector<std::string> WrapLine(const std::string &line, int width) {
    std::vector<std::string> pieces;
    if (width < 1) width = 1;
    size_t w = static_cast<size_t>(width);
    std::string rest = line;
    while (rest.size() > w) {
        size_t cut = w;
        while (cut > 0 && WordChar(rest[cut]) && WordChar(rest[cut - 1])) --cut;
        // A word that fills the whole width is cut at the width; a cut of 0 would erase nothing
        // and loop forever.
        if (cut == 0) cut = w;
        pieces.push_back(rest.substr(0, cut));
        rest.erase(0, cut);
    }
    pieces.push_back(rest);
    return pieces;
}

std::string PageHeader(const std::string &sheet, int page) {
    char number[32];
    snprintf(number, sizeof number, " (page #%d)", page);
    return sheet + number;
}

}  // namespace qv::printing
