// How a sheet's text is laid out on printed pages: its lines with tabs expanded, long
// lines wrapped between words, and the page header. Pure text work, tested without a
// printer.
#pragma once

#include <string>
#include <vector>

namespace qv::printing {

constexpr int kTabColumns = 4;
constexpr size_t kMaxLineLength = 255;

// The lines of the text (ended by CR LF, CR or LF); a last empty line is left out.
std::vector<std::string> SheetLines(const std::string &text);

// The line with tabs expanded to the next multiple of four columns, at most 255
// characters.
std::string ExpandTabs(const std::string &line);

// The printed pieces of a line no wider than `width` characters: a break is moved back
// so that no word (letters, digits, "_") is split, unless the piece is one word.
std::vector<std::string> WrapLine(const std::string &line, int width);

// "<sheet> (page #<n>)".
std::string PageHeader(const std::string &sheet, int page);

}  // namespace qv::printing
