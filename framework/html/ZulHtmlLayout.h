// One HTML document laid out by the engine (litehtml): the element tree of a TZulHtmlDocument
// given to the engine, laid out at a width, drawn on a QPainter, and asked which element lies
// at a point, where an element's box is, and which elements a CSS selector picks. The layout
// holds the tree's elements by address: after the tree changed, Build it again before asking.
// Tables nested deeper than the engine lays out in reasonable time are laid out as blocks.
//
//     TZulHtmlLayout layout(resources, settings);
//     layout.Build(document, QString());
//     layout.Render(600);
//     layout.ElementAt(QPoint(10, 10));
#pragma once

#include "framework/html/ZulHtmlPainter.h"

#include <QHash>
#include <QSet>
#include <QPoint>
#include <QRect>
#include <QString>

#include <litehtml.h>

#include <memory>
#include <vector>

class QPainter;
class TZulHtmlDocument;
class TZulHtmlElement;

class TZulHtmlLayout
{
public:
    TZulHtmlLayout(TZulHtmlResources &lResources, TZulHtmlPainter::TSettings lSettings);
    ~TZulHtmlLayout();

    TZulHtmlPainter &Painter() { return fPainter; }

    // Gives the engine lDocument's tree, with lStyles as a style sheet ahead of the text's
    // own. With lFieldsAsWidgets the content of text areas and lists of choices is left to
    // the widgets that show them.
    void Build(const TZulHtmlDocument &lDocument, const QString &lStyles, bool lFieldsAsWidgets);
    bool IsBuilt() const { return fDocument != nullptr; }
    // The engine lays a box that fits its content (a float, an inline block, a table) out to
    // measure it and again to place it, so what lies within k of them is laid out about 2^k
    // times: the sum of 2^k over the engine's elements, words and spaces included, measures
    // the work of laying the built document out. Counting stops once it passes lBound.
    int64_t LayoutWork(int64_t lBound) const;
    // Lays the document out lWidth pixels wide; the width its content needs, at most lWidth
    // unless something in it is wider.
    int Render(int lWidth);
    // The width of the laid-out document: at least the width it was laid out at.
    int Width() const;
    int Height() const;
    // Draws the part of the document within lClip (document pixels) at the painter's origin.
    void Draw(QPainter &lPainter, const QRect &lClip);

    // The innermost element at lPoint; the html element where there is none.
    TZulHtmlElement *ElementAt(const QPoint &lPoint) const;
    // The border box of lElement in document pixels; empty when it is not shown.
    QRect BoxOf(const TZulHtmlElement *lElement) const;
    // The elements lSelector (a list of selectors apart by commas) picks, in document order;
    // none for a selector the engine cannot read.
    std::vector<TZulHtmlElement *> Select(const QString &lSelector, const TZulHtmlElement *lWithin) const;

    // The engine's own document, for drawing it in pages.
    litehtml::document *Engine() const { return fDocument.get(); }
    // The element of the tree an engine element shows; null for one the engine added.
    TZulHtmlElement *ElementOf(const litehtml::element *lElement) const;

private:
    void make(const TZulHtmlDocument &lDocument, const QString &lStyles, bool lFieldsAsWidgets,
              const QSet<const TZulHtmlElement *> &lAsBlocks);
    // Adds to lAsBlocks the parts of tables nested too deep; false when there are none.
    bool tablesTooDeep(QSet<const TZulHtmlElement *> &lAsBlocks) const;
    void mapElements(const litehtml::element::ptr &lElement);
    // The engine's element showing lElement; null for none.
    litehtml::element *engineOf(const TZulHtmlElement *lElement) const;

    TZulHtmlPainter fPainter;
    std::shared_ptr<litehtml::document> fDocument;
    std::vector<TZulHtmlElement *> fElements;                    // by number
    std::vector<litehtml::element::ptr> fEngineElements;          // the same numbers
    QHash<const litehtml::element *, size_t> fByEngine;           // their numbers
    QHash<const TZulHtmlElement *, size_t> fNumbers;
};
