// The colour table and the layout measures of the coloured text.
#include "editor/colouring/colour_table.h"

namespace qv::editor {

// Guards writes to the colour table and converts pixel measures to twips for the tab stops.
bool ColourTable::Set(int index, COLORREF colour) {
    if (index < 0 || index >= kCount) return false;
    colours[index] = colour;
    return true;
}

int PixelsToTwips(int pixels, int pixelsPerInch) {
    return pixelsPerInch > 0 ? MulDiv(pixels, 1440, pixelsPerInch) : 0;
}

std::vector<int> EditorTabStops(int markerIndent, int averageCharWidth, int pixelsPerInch) {
    constexpr int kTabStops = 32;
    // With 7-pixel characters at 96 pixels per inch, 28 pixels give a step of 420 twips, so the
    // stops are markerIndent + 420, + 840 and so on.
    int step = PixelsToTwips(4 * averageCharWidth, pixelsPerInch);
    std::vector<int> stops;
    stops.reserve(kTabStops);
    for (int k = 1; k <= kTabStops; ++k) stops.push_back(markerIndent + k * step);
    return stops;
}

}  // namespace qv::editor
