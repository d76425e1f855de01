// The five colours of the coloured text (RTF colour indexes 1 to 5; index 0 is black)
// and the measures the RTF header carries.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace qv::editor {

class ColourTable {
public:
    static constexpr int kCount = 5;

    // Index 0 to 4 as the host addresses it (RTF index 1 to 5).
    COLORREF Get(int index) const { return index >= 0 && index < kCount ? colours[index] : 0; }
    // False, changing nothing, for an index outside 0 to 4.
    bool Set(int index, COLORREF colour);

private:
    // Keyword sets 1 to 3, comments, and the red kept for the table's last entry.
    COLORREF colours[kCount] = {RGB(0, 0, 192), RGB(0, 0, 128), RGB(0, 128, 128), RGB(0, 128, 0),
                                RGB(255, 0, 0)};
};

// The colour of the line of the last error, painted directly rather than streamed.
constexpr COLORREF kErrorLineColour = RGB(255, 0, 0);

// What the header states of the editing area's current formats.
struct RtfLayout {
    std::string face;
    int heightTwips = 200;
    bool bold = false;
    int startIndent = 0;
    std::vector<int> tabStops;
};

// Twips from pixels at the device's pixels per inch.
int PixelsToTwips(int pixels, int pixelsPerInch);

// The 32 tab stops after the marker indent, four average characters apart.
std::vector<int> EditorTabStops(int markerIndent, int averageCharWidth, int pixelsPerInch);

}  // namespace qv::editor
