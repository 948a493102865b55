// Where a laid-out document breaks into pages of a given height: never through a line of text,
// an image, an inline block, a table row or an element that asks not to be broken (when it
// fits on one page), and wherever an element asks for a break before or after it. A page ends
// as low as these allow; where nothing allows it (two columns whose lines do not meet), it
// ends at its full height, and the painter draws each line whole on the page it begins on.
#pragma once

#include <cstdint>
#include <vector>

namespace litehtml {
class document;
}

// One page of a document: the text whose lines begin from Top to Bottom (document pixels)
// is drawn on it; its boxes are drawn from DrawTop, which lies at most a border's width above
// Top, so a table's line between two rows closes both pages.
struct TZulHtmlPageSpan
{
    int DrawTop = 0;
    int Top = 0;
    int Bottom = 0;

    bool operator==(const TZulHtmlPageSpan &) const = default;
};

// The pages of lDocument, whose content is lPageHeight high on each. Throws ZulError when
// there would be more than lMaxPages pages.
std::vector<TZulHtmlPageSpan> ZulHtmlPageBreaks(litehtml::document &lDocument, int lPageHeight, int32_t lMaxPages);
