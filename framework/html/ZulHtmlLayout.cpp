#include "framework/html/ZulHtmlLayout.h"

#include "framework/html/ZulHtmlDocument.h"

#include <QPainter>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <cstdlib>
#include <set>
#include <mutex>

namespace {

// The engine's own style sheet: how elements look before a text's styles, after the
// rendering rules browsers follow.
constexpr const char kDefaultStyles[] = R"(
html, address, blockquote, body, center, dialog, div, figure, figcaption, footer, form, header, hr,
legend, listing, main, p, plaintext, pre, xmp, article, aside, h1, h2, h3, h4, h5, h6, hgroup, nav,
section, dir, dd, dl, dt, menu, ol, ul, fieldset, details, summary, optgroup { display: block; }
head, link, meta, script, style, title, template, datalist, param, noscript, [hidden] { display: none; }
html { position: relative; }
body { margin: 8px; }
p, blockquote, figure, listing, plaintext, pre, xmp, dl, ol, ul, dir, menu { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
dd { margin-left: 40px; }
ol, ul, dir, menu { padding-left: 40px; }
ol ol, ol ul, ul ol, ul ul { margin-top: 0; margin-bottom: 0; }
li { display: list-item; }
ul, dir, menu { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; }
ul ul ul, ol ul ul, ul ol ul, ol ol ul { list-style-type: square; }
h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; }
h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em; }
h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; }
h4 { margin-top: 1.33em; margin-bottom: 1.33em; }
h5 { font-size: 0.83em; margin-top: 1.67em; margin-bottom: 1.67em; }
h6 { font-size: 0.67em; margin-top: 2.33em; margin-bottom: 2.33em; }
h1, h2, h3, h4, h5, h6, b, strong, th, dt { font-weight: bold; }
i, em, cite, var, dfn, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: smaller; }
big { font-size: larger; }
sub { vertical-align: sub; font-size: smaller; }
sup { vertical-align: super; font-size: smaller; }
center { text-align: center; }
pre, xmp, plaintext, listing, tt, code, kbd, samp { font-family: monospace; }
pre, xmp, plaintext, listing { white-space: pre; }
a:link, a[href] { color: #0000ee; text-decoration: underline; cursor: pointer; }
hr { margin: 0.5em auto; border-style: inset; border-width: 1px; border-color: gray; }
br { display: inline-block; }
br[clear="all"], br[clear="both"] { clear: both; }
br[clear="left"] { clear: left; }
br[clear="right"] { clear: right; }
img { display: inline-block; }
img[align="left"] { float: left; }
img[align="right"] { float: right; }
table { display: table; border-collapse: separate; border-spacing: 2px; border-color: gray; }
caption { display: table-caption; text-align: center; }
thead, tbody, tfoot { display: table-row-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { text-align: center; }
table[border] { border-style: outset; border-width: 1px; }
table[border="0"] { border-style: none; }
table[border] td, table[border] th { border-style: inset; border-width: 1px; border-color: gray; }
table[border="0"] td, table[border="0"] th { border-style: none; }
td[nowrap], th[nowrap] { white-space: nowrap; }
fieldset { margin: 0 2px; padding: 0.35em 0.75em 0.625em; border: 2px groove #c0c0c0; }
input, select, textarea, button { display: inline-block; margin: 0; line-height: normal; text-indent: 0; }
input, select { width: 150px; height: 22px; }
input[type="checkbox"], input[type="radio"] { width: 16px; height: 16px; margin: 3px 3px 3px 4px; }
input[type="hidden"] { display: none; }
input[type="submit"], input[type="button"], input[type="reset"] { width: auto; min-width: 80px; }
textarea { width: 300px; height: 60px; }
button { padding: 2px 8px; border: 1px outset #a0a0a0; background-color: #e8e8e8; cursor: pointer; }
option { display: none; }
)";

litehtml::context &engineContext()
{
    static litehtml::context context;
    static std::once_flag loaded;
    std::call_once(loaded, [] { context.load_master_stylesheet(kDefaultStyles); });
    return context;
}

bool holdsRawText(const QString &lTag)
{
    return lTag == QLatin1String("style");
}

const char kNumberAttribute[] = "zul-node";

// The engine makes a table as rows times columns cells: spans are bounded as browsers bound
// them, and a table that would still be too large loses its spans.
constexpr int kMaxSpan = 1000;
constexpr int64_t kMaxTableCells = 200000;

int spanOf(const TZulHtmlElement &lCell, const QString &lName)
{
    static const QRegularExpression digits(QStringLiteral("^\\s*\\+?(\\d{1,9})"));
    const QRegularExpressionMatch match = digits.match(lCell.getAttribute(lName));
    return match.hasMatch() ? std::clamp(match.captured(1).toInt(), 1, kMaxSpan) : 1;
}

// Whether lTable's cells fit within the bound with their spans.
bool spansFit(const TZulHtmlElement &lTable)
{
    int64_t rows = 0;
    int64_t columns = 0;
    std::vector<const TZulHtmlElement *> pending{&lTable};
    while (!pending.empty()) {
        const TZulHtmlElement *element = pending.back();
        pending.pop_back();
        for (const auto &child : element->Children()) {
            if (!child->isElement() || child->TagName() == QLatin1String("table"))
                continue;
            if (child->TagName() == QLatin1String("tr")) {
                ++rows;
                int64_t width = 0;
                for (const TZulHtmlElement *cell : child->Elements())
                    width += spanOf(*cell, QStringLiteral("colspan"));
                columns = std::max(columns, width);
            } else {
                pending.push_back(child.get());
            }
        }
    }
    return rows * columns <= kMaxTableCells;
}

// The tree as the engine reads it: every element numbered (in kNumberAttribute), scripts
// left out, the owner's style sheet first in the head.
class TLayoutText
{
public:
    TLayoutText(const QString &lStyles, bool lFieldsAsWidgets, const QSet<const TZulHtmlElement *> &lAsBlocks,
                std::vector<TZulHtmlElement *> &lElements)
        : fStyles(lStyles), fFieldsAsWidgets(lFieldsAsWidgets), fAsBlocks(lAsBlocks), fElements(lElements)
    {
    }

    void write(const TZulHtmlElement &lNode)
    {
        if (lNode.isText()) {
            writeText(lNode);
            return;
        }
        if (!lNode.isElement()) {
            writeChildren(lNode);
            return;
        }
        const QString &tag = lNode.TagName();
        if (tag == QLatin1String("script") || tag == QLatin1String("template"))
            return;
        fText += QLatin1Char('<') + tag + QLatin1Char(' ') + QLatin1String(kNumberAttribute) + QStringLiteral("=\"") +
                 QString::number(fElements.size()) + QLatin1Char('"');
        fElements.push_back(const_cast<TZulHtmlElement *>(&lNode));
        const bool cell = tag == QLatin1String("td") || tag == QLatin1String("th");
        const bool asBlock = fAsBlocks.contains(&lNode);
        if (asBlock && !lNode.hasAttribute(QStringLiteral("style")))
            fText += QStringLiteral(" style=\"display: block !important\"");
        for (const auto &[name, value] : lNode.Attributes()) {
            if (name == QLatin1String(kNumberAttribute))
                continue;
            if (asBlock && name == QLatin1String("style")) {
                fText += QStringLiteral(" style=\"") + escaped(value, true) + QStringLiteral("; display: block !important\"");
                continue;
            }
            if (cell && (name == QLatin1String("colspan") || name == QLatin1String("rowspan"))) {
                if (fSpansFit.empty() || fSpansFit.back())
                    fText += QLatin1Char(' ') + name + QStringLiteral("=\"") + QString::number(spanOf(lNode, name)) +
                             QLatin1Char('"');
                continue;
            }
            fText += QLatin1Char(' ') + name + QStringLiteral("=\"") + escaped(value, true) + QLatin1Char('"');
        }
        fText += QLatin1Char('>');
        if (ZulHtmlIsVoid(tag))
            return;
        const bool table = tag == QLatin1String("table");
        if (table)
            fSpansFit.push_back(spansFit(lNode));
        if (tag == QLatin1String("head") && !fStyles.isEmpty())
            fText += QStringLiteral("<style>") + safeRawText(fStyles) + QStringLiteral("</style>");
        const bool shownByWidget =
            fFieldsAsWidgets && (tag == QLatin1String("textarea") || tag == QLatin1String("select"));
        if (!shownByWidget) {
            if (tag == QLatin1String("pre") || tag == QLatin1String("textarea") || tag == QLatin1String("listing"))
                fText += QLatin1Char('\n');
            writeChildren(lNode);
        }
        if (table)
            fSpansFit.pop_back();
        fText += QStringLiteral("</") + tag + QLatin1Char('>');
    }

    const QString &text() const { return fText; }

private:
    void writeChildren(const TZulHtmlElement &lNode)
    {
        for (const auto &child : lNode.Children())
            write(*child);
    }
    void writeText(const TZulHtmlElement &lNode)
    {
        const TZulHtmlElement *parent = lNode.Parent();
        if (parent && holdsRawText(parent->TagName()))
            fText += safeRawText(lNode.Text());
        else
            fText += escaped(lNode.Text(), false);
    }
    // A style sheet cannot end its element early.
    static QString safeRawText(QString lText) { return lText.replace(QLatin1String("</"), QLatin1String("<\\/")); }
    static QString escaped(const QString &lText, bool lAttribute)
    {
        QString text;
        text.reserve(lText.size());
        for (const QChar c : lText) {
            if (c == QLatin1Char('&'))
                text += QLatin1String("&amp;");
            else if (c == QLatin1Char('<') && !lAttribute)
                text += QLatin1String("&lt;");
            else if (c == QLatin1Char('>') && !lAttribute)
                text += QLatin1String("&gt;");
            else if (c == QLatin1Char('"') && lAttribute)
                text += QLatin1String("&quot;");
            else
                text += c;
        }
        return text;
    }

    const QString &fStyles;
    bool fFieldsAsWidgets;
    const QSet<const TZulHtmlElement *> &fAsBlocks;
    std::vector<TZulHtmlElement *> &fElements;
    std::vector<bool> fSpansFit;  // of the tables being written, innermost last
    QString fText;
};

// An element's border box from its content box.
QRect borderBox(const litehtml::element &lElement)
{
    const litehtml::position content = lElement.get_placement();
    return QRect(content.x - lElement.padding_left() - lElement.border_left(),
                 content.y - lElement.padding_top() - lElement.border_top(),
                 content.width + lElement.padding_left() + lElement.padding_right() + lElement.border_left() +
                     lElement.border_right(),
                 content.height + lElement.padding_top() + lElement.padding_bottom() + lElement.border_top() +
                     lElement.border_bottom());
}

// The selectors of a list, apart at the commas outside brackets and quotes.
QStringList selectorsOf(const QString &lList)
{
    QStringList selectors;
    QString current;
    int depth = 0;
    QChar quote;
    for (const QChar c : lList) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('(') || c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            selectors << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    selectors << current.trimmed();
    selectors.removeAll(QString());
    return selectors;
}

bool isTextLeaf(const litehtml::element &lElement)
{
    return *lElement.get_tagName() == '\0';
}

// The engine lays a table out once for each way its cells are measured, so the time grows
// with the power of the tables' nesting: tables nested deeper than this are laid out as blocks.
constexpr int kMaxTableNesting = 5;

bool isTablePart(litehtml::style_display lDisplay)
{
    switch (lDisplay) {
    case litehtml::display_table:
    case litehtml::display_inline_table:
    case litehtml::display_table_caption:
    case litehtml::display_table_cell:
    case litehtml::display_table_column:
    case litehtml::display_table_column_group:
    case litehtml::display_table_footer_group:
    case litehtml::display_table_header_group:
    case litehtml::display_table_row:
    case litehtml::display_table_row_group:
        return true;
    default:
        return false;
    }
}

// A box laid out once to measure its content and again to place it.
bool fitsItsContent(const litehtml::element &lElement)
{
    const litehtml::style_display display = lElement.get_display();
    return lElement.get_float() != litehtml::float_none || display == litehtml::display_inline_block ||
           display == litehtml::display_inline_table || display == litehtml::display_table;
}

} // namespace

TZulHtmlLayout::TZulHtmlLayout(TZulHtmlResources &lResources, TZulHtmlPainter::TSettings lSettings)
    : fPainter(lResources, std::move(lSettings))
{
}

TZulHtmlLayout::~TZulHtmlLayout()
{
    // The engine's document uses the painter's fonts to its end.
    fDocument.reset();
}

void TZulHtmlLayout::Build(const TZulHtmlDocument &lDocument, const QString &lStyles, bool lFieldsAsWidgets)
{
    QSet<const TZulHtmlElement *> asBlocks;
    make(lDocument, lStyles, lFieldsAsWidgets, asBlocks);
    if (tablesTooDeep(asBlocks))
        make(lDocument, lStyles, lFieldsAsWidgets, asBlocks);
}

void TZulHtmlLayout::make(const TZulHtmlDocument &lDocument, const QString &lStyles, bool lFieldsAsWidgets,
                          const QSet<const TZulHtmlElement *> &lAsBlocks)
{
    fDocument.reset();
    fElements.clear();
    fEngineElements.clear();
    fByEngine.clear();
    fNumbers.clear();
    TLayoutText text(lStyles, lFieldsAsWidgets, lAsBlocks, fElements);
    text.write(*lDocument.Root());
    fDocument = litehtml::document::createFromUTF8(text.text().toUtf8().constData(), &fPainter, &engineContext());
    fEngineElements.resize(fElements.size());
    fByEngine.reserve(qsizetype(fElements.size()));
    fNumbers.reserve(qsizetype(fElements.size()));
    for (size_t i = 0; i < fElements.size(); ++i)
        fNumbers.insert(fElements[i], i);
    mapElements(fDocument->root());
}

bool TZulHtmlLayout::tablesTooDeep(QSet<const TZulHtmlElement *> &lAsBlocks) const
{
    bool found = false;
    std::vector<std::pair<const litehtml::element *, int>> pending{{fDocument->root().get(), 0}};
    while (!pending.empty()) {
        const auto [element, tables] = pending.back();
        pending.pop_back();
        const litehtml::style_display display = element->get_display();
        const int nesting =
            tables + (display == litehtml::display_table || display == litehtml::display_inline_table ? 1 : 0);
        if (nesting > kMaxTableNesting && isTablePart(display)) {
            if (const auto mine = fByEngine.constFind(element); mine != fByEngine.constEnd()) {
                lAsBlocks.insert(fElements[*mine]);
                found = true;
            }
        }
        for (size_t i = 0; i < element->get_children_count(); ++i)
            pending.push_back({element->get_child(int(i)).get(), nesting});
    }
    return found;
}

void TZulHtmlLayout::mapElements(const litehtml::element::ptr &lElement)
{
    if (const char *number = lElement->get_attr(kNumberAttribute)) {
        const size_t index = size_t(std::strtoul(number, nullptr, 10));
        if (index < fElements.size()) {
            fEngineElements[index] = lElement;
            fByEngine.insert(lElement.get(), index);
        }
    }
    for (size_t i = 0; i < lElement->get_children_count(); ++i)
        mapElements(lElement->get_child(int(i)));
}

int64_t TZulHtmlLayout::LayoutWork(int64_t lBound) const
{
    if (!fDocument)
        return 0;
    constexpr int kMaxFitting = 40;  // 2^40 is past every bound
    int64_t work = 0;
    std::vector<std::pair<const litehtml::element *, int>> pending{{fDocument->root().get(), 0}};
    while (!pending.empty() && work <= lBound) {
        const auto [element, within] = pending.back();
        pending.pop_back();
        if (element->get_display() == litehtml::display_none)
            continue;
        const bool fits = fitsItsContent(*element);
        const int fitting = std::min(kMaxFitting, within + (fits ? 1 : 0));
        work += int64_t(1) << fitting;
        for (size_t i = 0; i < element->get_children_count(); ++i)
            pending.push_back({element->get_child(int(i)).get(), fitting});
    }
    return work;
}

int TZulHtmlLayout::Render(int lWidth)
{
    return fDocument ? fDocument->render(std::max(1, lWidth)) : 0;
}

int TZulHtmlLayout::Width() const
{
    return fDocument ? fDocument->width() : 0;
}

int TZulHtmlLayout::Height() const
{
    return fDocument ? fDocument->height() : 0;
}

void TZulHtmlLayout::Draw(QPainter &lPainter, const QRect &lClip)
{
    if (!fDocument)
        return;
    fPainter.setPainter(&lPainter);
    const litehtml::position clip(lClip.x(), lClip.y(), lClip.width(), lClip.height());
    fDocument->draw(0, 0, 0, &clip);
    fPainter.setPainter(nullptr);
}

TZulHtmlElement *TZulHtmlLayout::ElementOf(const litehtml::element *lElement) const
{
    for (const litehtml::element *e = lElement; e;) {
        if (const auto found = fByEngine.constFind(e); found != fByEngine.constEnd())
            return fElements[*found];
        const litehtml::element::ptr parent = e->parent();
        e = parent.get();
    }
    return nullptr;
}

TZulHtmlElement *TZulHtmlLayout::ElementAt(const QPoint &lPoint) const
{
    if (!fDocument)
        return nullptr;
    // The last element drawn over the point: a word stands for the element it is in.
    const litehtml::element *hit = nullptr;
    std::vector<const litehtml::element *> pending{fDocument->root().get()};
    while (!pending.empty()) {
        const litehtml::element *element = pending.back();
        pending.pop_back();
        if (!element->is_visible() && element != fDocument->root().get())
            continue;
        const bool inline_ = element->get_display() == litehtml::display_inline;
        if (!inline_) {
            const QRect box = isTextLeaf(*element) ? QRect(element->get_placement().x, element->get_placement().y,
                                                           element->get_placement().width,
                                                           element->get_placement().height)
                                                   : borderBox(*element);
            if (box.contains(lPoint))
                hit = element;
        }
        for (size_t i = element->get_children_count(); i > 0; --i)
            pending.push_back(element->get_child(int(i - 1)).get());
    }
    return ElementOf(hit ? hit : fDocument->root().get());
}

litehtml::element *TZulHtmlLayout::engineOf(const TZulHtmlElement *lElement) const
{
    const auto number = fNumbers.constFind(lElement);
    return number == fNumbers.constEnd() ? nullptr : fEngineElements[*number].get();
}

QRect TZulHtmlLayout::BoxOf(const TZulHtmlElement *lElement) const
{
    const litehtml::element *element = engineOf(lElement);
    if (!element || !element->is_visible())
        return QRect();
    if (element->get_display() != litehtml::display_inline)
        return borderBox(*element);
    QRect box;
    for (size_t c = 0; c < element->get_children_count(); ++c) {
        const litehtml::position part = element->get_child(int(c))->get_placement();
        box |= QRect(part.x, part.y, part.width, part.height);
    }
    return box;
}

std::vector<TZulHtmlElement *> TZulHtmlLayout::Select(const QString &lSelector, const TZulHtmlElement *lWithin) const
{
    std::vector<TZulHtmlElement *> picked;
    if (!fDocument)
        return picked;
    litehtml::element *within = lWithin ? engineOf(lWithin) : fDocument->root().get();
    if (!within)
        return picked;
    // The engine reads one selector at a time.
    std::set<size_t> numbers;
    for (const QString &selector : selectorsOf(lSelector))
        for (const litehtml::element::ptr &element : within->select_all(selector.toStdString()))
            if (const auto found = fByEngine.constFind(element.get()); found != fByEngine.constEnd())
                numbers.insert(*found);
    for (const size_t number : numbers)
        picked.push_back(fElements[number]);
    return picked;
}
