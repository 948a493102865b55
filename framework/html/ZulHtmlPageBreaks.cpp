#include "framework/html/ZulHtmlPageBreaks.h"

#include "core/ZulError.h"

#include <litehtml.h>

#include <algorithm>
#include <cstring>

namespace {

struct TSpan
{
    int Top;
    int Bottom;
};

// An element's border box from top to bottom.
TSpan borderSpan(const litehtml::element &lElement)
{
    const litehtml::position content = lElement.get_placement();
    return {content.y - lElement.padding_top() - lElement.border_top(),
            content.y + content.height + lElement.padding_bottom() + lElement.border_bottom()};
}

// Within its borders: neighbours whose borders are one (tables with collapsed borders) may
// be parted along the shared border.
TSpan paddingSpan(const litehtml::element &lElement)
{
    const litehtml::position content = lElement.get_placement();
    return {content.y - lElement.padding_top(), content.y + content.height + lElement.padding_bottom()};
}

bool styleIs(const litehtml::element &lElement, const char *lProperty, std::initializer_list<const char *> lValues)
{
    const char *value = lElement.get_style_property(lProperty, false, nullptr);
    if (!value)
        return false;
    return std::any_of(lValues.begin(), lValues.end(), [value](const char *v) { return std::strcmp(value, v) == 0; });
}

bool breaksBefore(const litehtml::element &lElement)
{
    return styleIs(lElement, "page-break-before", {"always", "left", "right", "page"}) ||
           styleIs(lElement, "break-before", {"page", "always", "left", "right", "recto", "verso"});
}

bool breaksAfter(const litehtml::element &lElement)
{
    return styleIs(lElement, "page-break-after", {"always", "left", "right", "page"}) ||
           styleIs(lElement, "break-after", {"page", "always", "left", "right", "recto", "verso"});
}

bool avoidsBreakInside(const litehtml::element &lElement)
{
    return styleIs(lElement, "page-break-inside", {"avoid"}) ||
           styleIs(lElement, "break-inside", {"avoid", "avoid-page"});
}

// What the document's elements ask of the breaks.
struct TBreakRules
{
    std::vector<TSpan> Whole;  // spans a break may not go through
    std::vector<int> Forced;   // where a break must be
};

TBreakRules rulesOf(litehtml::document &lDocument)
{
    TBreakRules rules;
    std::vector<const litehtml::element *> pending{lDocument.root().get()};
    while (!pending.empty()) {
        const litehtml::element &element = *pending.back();
        pending.pop_back();
        if (element.get_display() == litehtml::display_none)
            continue;
        if (*element.get_tagName() == '\0') {
            const litehtml::position word = element.get_placement();
            if (word.height > 0)
                rules.Whole.push_back({word.y, word.y + word.height});
            continue;
        }
        const litehtml::style_display display = element.get_display();
        if (display == litehtml::display_table_row) {
            // A row has no box of its own: its cells make it.
            TSpan row{0, 0};
            for (size_t i = 0; i < element.get_children_count(); ++i) {
                const litehtml::element::ptr cell = element.get_child(int(i));
                if (*cell->get_tagName() == '\0' || cell->get_display() == litehtml::display_none)
                    continue;
                const TSpan span = paddingSpan(*cell);
                row = row.Bottom > row.Top ? TSpan{std::min(row.Top, span.Top), std::max(row.Bottom, span.Bottom)} : span;
            }
            if (row.Bottom > row.Top)
                rules.Whole.push_back(row);
        } else if (display == litehtml::display_inline_block || display == litehtml::display_inline_table ||
                   element.is_replaced() || avoidsBreakInside(element)) {
            rules.Whole.push_back(paddingSpan(element));
        }
        if (breaksBefore(element))
            rules.Forced.push_back(borderSpan(element).Top);
        if (breaksAfter(element))
            rules.Forced.push_back(borderSpan(element).Bottom);
        for (size_t i = element.get_children_count(); i > 0; --i)
            pending.push_back(element.get_child(int(i - 1)).get());
    }
    return rules;
}

// The spans no break may go through, joined where they overlap, top to bottom. Spans taller
// than a page are broken anyway and left out.
std::vector<TSpan> forbiddenZones(std::vector<TSpan> lWhole, int lPageHeight)
{
    std::erase_if(lWhole, [lPageHeight](const TSpan &s) { return s.Bottom - s.Top > lPageHeight || s.Bottom <= s.Top; });
    std::sort(lWhole.begin(), lWhole.end(), [](const TSpan &a, const TSpan &b) { return a.Top < b.Top; });
    std::vector<TSpan> zones;
    for (const TSpan &span : lWhole) {
        if (!zones.empty() && span.Top < zones.back().Bottom)
            zones.back().Bottom = std::max(zones.back().Bottom, span.Bottom);
        else
            zones.push_back(span);
    }
    return zones;
}

} // namespace

std::vector<TZulHtmlPageSpan> ZulHtmlPageBreaks(litehtml::document &lDocument, int lPageHeight, int32_t lMaxPages)
{
    // The most a page reaches above its top for the line between two rows.
    constexpr int kMaxBorderAbove = 8;
    const int height = lDocument.height();
    const int pageHeight = std::max(kMaxBorderAbove + 1, lPageHeight);
    TBreakRules rules = rulesOf(lDocument);
    const std::vector<TSpan> zones = forbiddenZones(std::move(rules.Whole), pageHeight);
    std::sort(rules.Forced.begin(), rules.Forced.end());

    std::vector<TZulHtmlPageSpan> pages{{0, 0, 0}};
    auto forced = rules.Forced.begin();
    while (true) {
        TZulHtmlPageSpan &page = pages.back();
        while (forced != rules.Forced.end() && *forced <= page.Top)
            ++forced;
        const int end = page.DrawTop + pageHeight;
        const bool forcedHere = forced != rules.Forced.end() && *forced < height && *forced <= end;
        if (!forcedHere && end >= height) {
            page.Bottom = std::max(height, page.Top + 1);
            break;
        }
        TZulHtmlPageSpan next{end, end, 0};
        if (forcedHere) {
            next = {*forced, *forced, 0};
        } else {
            // The zone holding the page's end, if any: the page ends above it when it can,
            // and the next one begins with what lies between it and the zone before.
            auto after = std::upper_bound(zones.begin(), zones.end(), end,
                                          [](int y, const TSpan &z) { return y <= z.Top; });
            if (after != zones.begin()) {
                const auto zone = std::prev(after);
                if (zone->Bottom > end && zone->Top > page.Top && zone->Bottom - zone->Top <= pageHeight - kMaxBorderAbove) {
                    next = {zone->Top, zone->Top, 0};
                    if (zone != zones.begin() && std::prev(zone)->Bottom >= zone->Top - kMaxBorderAbove &&
                        std::prev(zone)->Bottom > page.Top)
                        next.DrawTop = std::prev(zone)->Bottom;
                }
            }
        }
        if (int32_t(pages.size()) >= lMaxPages)
            throw ZulError(QStringLiteral("The HTML document has more than %1 pages").arg(lMaxPages));
        page.Bottom = next.Top;
        pages.push_back(next);
    }
    return pages;
}
