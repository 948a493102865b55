// Reading an HTML text into an element tree the way browsers read it (gumbo's HTML5 parser),
// within bounds: a text too large, with too many nodes (or start tags) or too much text, or
// one that would make the parser take too much memory or time is refused with an error;
// elements nested deeper than the bound are placed beside the deepest allowed one, as
// browsers do, so drawing never recurses without end (or refused, where the limits say so).
// Comments are left out. A document read from a text and an element's new inner HTML are read
// here, so the tree itself needs no parser.
#pragma once

#include "framework/html/ZulHtmlDocument.h"

#include <QDeadlineTimer>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// What a read gave: the nodes and what they count towards the limits.
struct TZulHtmlParsed
{
    std::vector<std::unique_ptr<TZulHtmlElement>> Nodes;
    int32_t NodeCount = 0;
    qsizetype TextChars = 0;
};

// Reads lHtml as a whole document: one Document node holding html, with head and body.
// Throws ZulError when the text is beyond lLimits.
TZulHtmlParsed ZulParseHtml(const QString &lHtml, const TZulHtmlLimits &lLimits,
                            QDeadlineTimer lDeadline = QDeadlineTimer(QDeadlineTimer::Forever));

// Reads lHtml as the content of an element named lContextTag (innerHTML), lDepth deep in its
// document, which holds lNodes nodes and lTextChars characters of text already: the nodes
// read. Throws ZulError when the document would go beyond lLimits.
// Both stop reading once lDeadline has passed, when that comes before lLimits.MaxReadMs.
TZulHtmlParsed ZulParseHtmlFragment(const QString &lHtml, const QString &lContextTag, int32_t lDepth,
                                    int32_t lNodes, qsizetype lTextChars, const TZulHtmlLimits &lLimits,
                                    QDeadlineTimer lDeadline = QDeadlineTimer(QDeadlineTimer::Forever));
