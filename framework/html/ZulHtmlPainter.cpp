#include "framework/html/ZulHtmlPainter.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <array>

namespace {

constexpr int kMinFontPx = 1;
constexpr int kMaxFontPx = 400;

QString qText(const litehtml::tchar_t *lText)
{
    return QString::fromUtf8(lText ? lText : "");
}

QColor qColor(const litehtml::web_color &lColor)
{
    return QColor(lColor.red, lColor.green, lColor.blue, lColor.alpha);
}

QRect qRect(const litehtml::position &lPos)
{
    return QRect(lPos.x, lPos.y, lPos.width, lPos.height);
}

bool isRounded(const litehtml::border_radiuses &r)
{
    return r.top_left_x > 0 || r.top_left_y > 0 || r.top_right_x > 0 || r.top_right_y > 0 || r.bottom_right_x > 0 ||
           r.bottom_right_y > 0 || r.bottom_left_x > 0 || r.bottom_left_y > 0;
}

// A rectangle with elliptic corners, the radii scaled down together where they would overlap.
QPainterPath roundedRect(const QRectF &lRect, const litehtml::border_radiuses &r)
{
    QPainterPath path;
    if (lRect.width() <= 0 || lRect.height() <= 0)
        return path;
    double scale = 1;
    auto fit = [&scale](double lSide, double lA, double lB) {
        if (lA + lB > lSide)
            scale = std::min(scale, lSide / (lA + lB));
    };
    fit(lRect.width(), r.top_left_x, r.top_right_x);
    fit(lRect.width(), r.bottom_left_x, r.bottom_right_x);
    fit(lRect.height(), r.top_left_y, r.bottom_left_y);
    fit(lRect.height(), r.top_right_y, r.bottom_right_y);
    const double tlx = r.top_left_x * scale, tly = r.top_left_y * scale;
    const double trx = r.top_right_x * scale, try_ = r.top_right_y * scale;
    const double brx = r.bottom_right_x * scale, bry = r.bottom_right_y * scale;
    const double blx = r.bottom_left_x * scale, bly = r.bottom_left_y * scale;
    const double l = lRect.left(), t = lRect.top(), rt = lRect.right(), b = lRect.bottom();
    path.moveTo(l + tlx, t);
    path.lineTo(rt - trx, t);
    path.arcTo(QRectF(rt - 2 * trx, t, 2 * trx, 2 * try_), 90, -90);
    path.lineTo(rt, b - bry);
    path.arcTo(QRectF(rt - 2 * brx, b - 2 * bry, 2 * brx, 2 * bry), 0, -90);
    path.lineTo(l + blx, b);
    path.arcTo(QRectF(l, b - 2 * bly, 2 * blx, 2 * bly), 270, -90);
    path.lineTo(l, t + tly);
    path.arcTo(QRectF(l, t, 2 * tlx, 2 * tly), 180, -90);
    path.closeSubpath();
    return path;
}

litehtml::border_radiuses innerRadii(litehtml::border_radiuses r, const litehtml::borders &b)
{
    litehtml::margins widths;
    widths.left = b.left.width;
    widths.right = b.right.width;
    widths.top = b.top.width;
    widths.bottom = b.bottom.width;
    r -= widths;
    return r;
}

bool isDrawn(const litehtml::border &lSide)
{
    return lSide.width > 0 && lSide.style != litehtml::border_style_none && lSide.style != litehtml::border_style_hidden;
}

// The colour a side is filled with: the 3-D styles shade the side that lies in shadow.
QColor sideColor(const litehtml::border &lSide, bool lTopOrLeft)
{
    QColor color = qColor(lSide.color);
    switch (lSide.style) {
    case litehtml::border_style_inset:
    case litehtml::border_style_groove:
        return lTopOrLeft ? color.darker(160) : color;
    case litehtml::border_style_outset:
    case litehtml::border_style_ridge:
        return lTopOrLeft ? color : color.darker(160);
    default:
        return color;
    }
}

// One side: the part of the frame between the outer edge, the inner edge and the corners.
// A dashed or dotted side is a line along its middle; a double side two thin bands.
void drawSide(QPainter &p, const litehtml::border &lSide, bool lTopOrLeft, const QPolygonF &lArea,
              const QLineF &lMiddle)
{
    const QColor color = sideColor(lSide, lTopOrLeft);
    if (lSide.style == litehtml::border_style_dashed || lSide.style == litehtml::border_style_dotted) {
        QPen pen(color, lSide.width, lSide.style == litehtml::border_style_dashed ? Qt::DashLine : Qt::DotLine,
                 Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawLine(lMiddle);
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    if (lSide.style == litehtml::border_style_double && lSide.width >= 3) {
        const double third = lSide.width / 3.0;
        const QLineF normal = lMiddle.normalVector().unitVector();
        const QPointF shift = (normal.p2() - normal.p1()) * third;
        QPen pen(color, third, Qt::SolidLine, Qt::FlatCap);
        p.setPen(pen);
        p.drawLine(lMiddle.translated(shift));
        p.drawLine(lMiddle.translated(-shift));
        return;
    }
    p.drawPolygon(lArea);
}

void drawFrame(QPainter &p, const litehtml::borders &b, const QRectF &r)
{
    const double l = b.left.width, t = b.top.width, rt = b.right.width, bt = b.bottom.width;
    const QRectF in = r.adjusted(l, t, -rt, -bt);
    const bool rounded = isRounded(b.radius);
    // With rounded corners each side reaches to the middle and the ring between the outer
    // and inner outline clips it.
    const QPointF mid = r.center();
    const QPointF inTL = rounded ? mid : in.topLeft(), inTR = rounded ? mid : in.topRight();
    const QPointF inBR = rounded ? mid : in.bottomRight(), inBL = rounded ? mid : in.bottomLeft();
    p.save();
    if (rounded) {
        QPainterPath ring = roundedRect(r, b.radius);
        ring.addPath(roundedRect(in, innerRadii(b.radius, b)));
        ring.setFillRule(Qt::OddEvenFill);
        p.setClipPath(ring, Qt::IntersectClip);
    }
    if (isDrawn(b.top))
        drawSide(p, b.top, true, QPolygonF({r.topLeft(), r.topRight(), inTR, inTL}),
                 QLineF(r.left(), r.top() + t / 2, r.right(), r.top() + t / 2));
    if (isDrawn(b.right))
        drawSide(p, b.right, false, QPolygonF({r.topRight(), r.bottomRight(), inBR, inTR}),
                 QLineF(r.right() - rt / 2, r.top(), r.right() - rt / 2, r.bottom()));
    if (isDrawn(b.bottom))
        drawSide(p, b.bottom, false, QPolygonF({r.bottomRight(), r.bottomLeft(), inBL, inBR}),
                 QLineF(r.right(), r.bottom() - bt / 2, r.left(), r.bottom() - bt / 2));
    if (isDrawn(b.left))
        drawSide(p, b.left, true, QPolygonF({r.bottomLeft(), r.topLeft(), inTL, inBL}),
                 QLineF(r.left() + l / 2, r.bottom(), r.left() + l / 2, r.top()));
    p.restore();
}

// The text of an ordered list's marker.
QString markerText(litehtml::list_style_type lType, int lIndex)
{
    auto letters = [](int n, char lFirst) {
        QString text;
        for (; n > 0; n = (n - 1) / 26)
            text.prepend(QChar(lFirst + (n - 1) % 26));
        return text;
    };
    auto roman = [](int n) {
        static const std::array<std::pair<int, const char *>, 13> parts = {{{1000, "m"}, {900, "cm"}, {500, "d"},
                                                                            {400, "cd"}, {100, "c"}, {90, "xc"},
                                                                            {50, "l"}, {40, "xl"}, {10, "x"},
                                                                            {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}}};
        QString text;
        for (const auto &[value, digits] : parts)
            for (; n >= value && n < 4000; n -= value)
                text += QLatin1String(digits);
        return text;
    };
    switch (lType) {
    case litehtml::list_style_type_decimal_leading_zero:
        return QStringLiteral("%1.").arg(lIndex, 2, 10, QLatin1Char('0'));
    case litehtml::list_style_type_lower_alpha:
    case litehtml::list_style_type_lower_latin:
        return letters(lIndex, 'a') + QLatin1Char('.');
    case litehtml::list_style_type_upper_alpha:
    case litehtml::list_style_type_upper_latin:
        return letters(lIndex, 'A') + QLatin1Char('.');
    case litehtml::list_style_type_lower_roman:
        return roman(lIndex) + QLatin1Char('.');
    case litehtml::list_style_type_upper_roman:
        return roman(lIndex).toUpper() + QLatin1Char('.');
    default:
        return QString::number(lIndex) + QLatin1Char('.');
    }
}

} // namespace

struct TZulHtmlPainter::TFont
{
    QFont Font;
    QFontMetricsF Metrics;
    int Ascent;
};

TZulHtmlPainter::TZulHtmlPainter(TZulHtmlResources &lResources, TSettings lSettings)
    : fResources(lResources), fSettings(std::move(lSettings)), fFontFamily(fSettings.FontFamily.toStdString())
{
}

TZulHtmlPainter::~TZulHtmlPainter() = default;

void TZulHtmlPainter::setPainter(QPainter *lPainter)
{
    fPainter = lPainter;
    fClips.clear();
    ++fClipState;
    fAppliedClip = -1;
}

void TZulHtmlPainter::setBand(int lDrawTop, int lTop, int lBottom)
{
    fBand = QRect(-kFar, lDrawTop, 2 * kFar, lBottom - lDrawTop);
    fTextTop = lTop;
    ++fClipState;
}

void TZulHtmlPainter::clearBand()
{
    fBand.reset();
    ++fClipState;
}

void TZulHtmlPainter::clipFor(bool lText)
{
    const int wanted = fClipState * 2 + (lText ? 1 : 0);
    if (wanted == fAppliedClip)
        return;
    fAppliedClip = wanted;
    QPainterPath clip;
    bool clipped = false;
    if (fBand && !lText) {
        clip.addRect(*fBand);
        clipped = true;
    }
    for (const QPainterPath &inner : fClips) {
        clip = clipped ? clip.intersected(inner) : inner;
        clipped = true;
    }
    if (clipped)
        fPainter->setClipPath(clip, Qt::ReplaceClip);
    else
        fPainter->setClipping(false);
}

// ---- Fonts and text ----------------------------------------------------------------------------

litehtml::uint_ptr TZulHtmlPainter::create_font(const litehtml::tchar_t *faceName, int size, int weight,
                                                litehtml::font_style italic, unsigned int decoration,
                                                litehtml::font_metrics *fm)
{
    QStringList families;
    for (QString family : qText(faceName).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        family = family.trimmed();
        if (family.size() >= 2 && (family.front() == QLatin1Char('"') || family.front() == QLatin1Char('\'')))
            family = family.mid(1, family.size() - 2);
        if (!family.isEmpty())
            families << family;
    }
    if (families.isEmpty())
        families << fSettings.FontFamily;
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(std::clamp(size, kMinFontPx, kMaxFontPx));
    font.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    font.setItalic(italic == litehtml::fontStyleItalic);
    font.setUnderline(decoration & litehtml::font_decoration_underline);
    font.setStrikeOut(decoration & litehtml::font_decoration_linethrough);
    font.setOverline(decoration & litehtml::font_decoration_overline);
    if (fSettings.Print)
        font.setHintingPreference(QFont::PreferNoHinting);
    auto *made = new TFont{font, QFontMetricsF(font), 0};
    made->Ascent = qCeil(made->Metrics.ascent());
    if (fm) {
        fm->ascent = made->Ascent;
        fm->descent = qCeil(made->Metrics.descent());
        fm->height = fm->ascent + fm->descent;
        fm->x_height = qRound(made->Metrics.xHeight());
        fm->draw_spaces = decoration != litehtml::font_decoration_none;
    }
    return reinterpret_cast<litehtml::uint_ptr>(made);
}

void TZulHtmlPainter::delete_font(litehtml::uint_ptr hFont)
{
    delete reinterpret_cast<TFont *>(hFont);
}

int TZulHtmlPainter::text_width(const litehtml::tchar_t *text, litehtml::uint_ptr hFont)
{
    return qCeil(reinterpret_cast<TFont *>(hFont)->Metrics.horizontalAdvance(qText(text)));
}

void TZulHtmlPainter::draw_text(litehtml::uint_ptr, const litehtml::tchar_t *text, litehtml::uint_ptr hFont,
                                litehtml::web_color color, const litehtml::position &pos)
{
    // On a page, a text belongs to the page its line begins on.
    if (!fPainter || (fBand && (pos.y < fTextTop || pos.y >= fBand->top() + fBand->height())))
        return;
    const auto *font = reinterpret_cast<TFont *>(hFont);
    clipFor(true);
    fPainter->setFont(font->Font);
    fPainter->setPen(qColor(color));
    fPainter->drawText(QPointF(pos.x, pos.y + font->Ascent), qText(text));
}

int TZulHtmlPainter::pt_to_px(int pt) const
{
    return qRound(pt * 96.0 / 72.0);
}

int TZulHtmlPainter::get_default_font_size() const
{
    return fSettings.FontSize;
}

const litehtml::tchar_t *TZulHtmlPainter::get_default_font_name() const
{
    return fFontFamily.c_str();
}

void TZulHtmlPainter::transform_text(litehtml::tstring &text, litehtml::text_transform tt)
{
    QString changed = qText(text.c_str());
    switch (tt) {
    case litehtml::text_transform_uppercase:
        changed = changed.toUpper();
        break;
    case litehtml::text_transform_lowercase:
        changed = changed.toLower();
        break;
    case litehtml::text_transform_capitalize:
        if (!changed.isEmpty())
            changed[0] = changed[0].toUpper();
        break;
    default:
        return;
    }
    text = changed.toStdString();
}

// ---- Boxes ----------------------------------------------------------------------------------------

void TZulHtmlPainter::draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker &marker)
{
    if (!fPainter)
        return;
    clipFor(false);
    const QRectF box = qRect(marker.pos);
    if (!marker.image.empty()) {
        const QImage &image = fResources.Image(qText(marker.image.c_str()), qText(marker.baseurl));
        if (!image.isNull())
            fPainter->drawImage(box, image);
        return;
    }
    const QColor color = qColor(marker.color);
    switch (marker.marker_type) {
    case litehtml::list_style_type_none:
        return;
    case litehtml::list_style_type_circle:
        fPainter->setPen(QPen(color, 1));
        fPainter->setBrush(Qt::NoBrush);
        fPainter->drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    case litehtml::list_style_type_disc:
        fPainter->setPen(Qt::NoPen);
        fPainter->setBrush(color);
        fPainter->drawEllipse(box);
        return;
    case litehtml::list_style_type_square:
        fPainter->fillRect(box, color);
        return;
    default:
        break;
    }
    // A numbered marker ends just before the item's text.
    if (!marker.font)
        return;
    const auto *font = reinterpret_cast<TFont *>(marker.font);
    const QString text = markerText(marker.marker_type, marker.index);
    const double width = font->Metrics.horizontalAdvance(text + QLatin1Char(' '));
    fPainter->setFont(font->Font);
    fPainter->setPen(color);
    fPainter->drawText(QPointF(box.right() - width, box.bottom()), text);
}

void TZulHtmlPainter::load_image(const litehtml::tchar_t *src, const litehtml::tchar_t *baseurl, bool)
{
    fResources.Image(qText(src), qText(baseurl));
}

void TZulHtmlPainter::get_image_size(const litehtml::tchar_t *src, const litehtml::tchar_t *baseurl,
                                     litehtml::size &sz)
{
    const QImage &image = fResources.Image(qText(src), qText(baseurl));
    sz.width = image.width();
    sz.height = image.height();
}

void TZulHtmlPainter::draw_background(litehtml::uint_ptr, const litehtml::background_paint &bg)
{
    if (!fPainter)
        return;
    clipFor(false);
    const QRect clip = qRect(bg.clip_box);
    fPainter->save();
    if (isRounded(bg.border_radius))
        fPainter->setClipPath(roundedRect(clip, bg.border_radius), Qt::IntersectClip);
    else
        fPainter->setClipRect(clip, Qt::IntersectClip);
    if (bg.color.alpha > 0)
        fPainter->fillRect(clip, qColor(bg.color));
    const QImage &image = bg.image.empty() ? QImage() : fResources.Image(qText(bg.image.c_str()), qText(bg.baseurl.c_str()));
    if (!image.isNull()) {
        const QSizeF size = bg.image_size.width > 0 && bg.image_size.height > 0
                                ? QSizeF(bg.image_size.width, bg.image_size.height)
                                : QSizeF(image.size());
        const QRectF first(QPointF(bg.position_x, bg.position_y), size);
        if (bg.repeat == litehtml::background_repeat_no_repeat) {
            fPainter->drawImage(first, image);
        } else {
            // Tiles through a brush, however small the image.
            QBrush tiles(image);
            tiles.setTransform(QTransform::fromTranslate(first.x(), first.y())
                                   .scale(size.width() / image.width(), size.height() / image.height()));
            QRectF area = clip;
            if (bg.repeat == litehtml::background_repeat_repeat_x)
                area = QRectF(clip.left(), first.top(), clip.width(), size.height());
            else if (bg.repeat == litehtml::background_repeat_repeat_y)
                area = QRectF(first.left(), clip.top(), size.width(), clip.height());
            fPainter->fillRect(area, tiles);
        }
    }
    fPainter->restore();
}

void TZulHtmlPainter::draw_borders(litehtml::uint_ptr, const litehtml::borders &borders,
                                   const litehtml::position &draw_pos, bool)
{
    if (!fPainter || !borders.is_visible())
        return;
    clipFor(false);
    drawFrame(*fPainter, borders, qRect(draw_pos));
}

void TZulHtmlPainter::set_clip(const litehtml::position &pos, const litehtml::border_radiuses &bdr_radius,
                               bool valid_x, bool valid_y)
{
    QRect clip = qRect(pos);
    if (!valid_x)
        clip.setLeft(-kFar), clip.setRight(kFar);
    if (!valid_y)
        clip.setTop(-kFar), clip.setBottom(kFar);
    QPainterPath path;
    if (isRounded(bdr_radius))
        path = roundedRect(clip, bdr_radius);
    else
        path.addRect(clip);
    fClips.push_back(path);
    ++fClipState;
}

void TZulHtmlPainter::del_clip()
{
    if (!fClips.empty())
        fClips.pop_back();
    ++fClipState;
}

// ---- The document's surroundings ------------------------------------------------------------------

void TZulHtmlPainter::set_caption(const litehtml::tchar_t *caption)
{
    fTitle = qText(caption);
}

// A <base> may not send names elsewhere: names stay relative to the owner's folder.
void TZulHtmlPainter::set_base_url(const litehtml::tchar_t *)
{
}

void TZulHtmlPainter::link(const std::shared_ptr<litehtml::document> &, const litehtml::element::ptr &)
{
}

// Clicks are the owner's: see TZulHtmlLayout::ElementAt.
void TZulHtmlPainter::on_anchor_click(const litehtml::tchar_t *, const litehtml::element::ptr &)
{
}

void TZulHtmlPainter::set_cursor(const litehtml::tchar_t *cursor)
{
    fCursor = qText(cursor);
}

void TZulHtmlPainter::import_css(litehtml::tstring &text, const litehtml::tstring &url, litehtml::tstring &baseurl)
{
    QString file;
    text = fResources.StyleSheet(qText(url.c_str()), qText(baseurl.c_str()), file).toStdString();
    baseurl = file.toStdString();
}

void TZulHtmlPainter::get_client_rect(litehtml::position &client) const
{
    client = litehtml::position(0, 0, fSettings.Viewport.width(), fSettings.Viewport.height());
}

std::shared_ptr<litehtml::element> TZulHtmlPainter::create_element(const litehtml::tchar_t *,
                                                                   const litehtml::string_map &,
                                                                   const std::shared_ptr<litehtml::document> &)
{
    return nullptr;
}

void TZulHtmlPainter::get_media_features(litehtml::media_features &media) const
{
    media.type = fSettings.Print ? litehtml::media_type_print : litehtml::media_type_screen;
    media.width = media.device_width = fSettings.Viewport.width();
    media.height = media.device_height = fSettings.Viewport.height();
    media.color = 8;
    media.color_index = 256;
    media.monochrome = 0;
    media.resolution = 96;
}

void TZulHtmlPainter::get_language(litehtml::tstring &language, litehtml::tstring &culture) const
{
    language = "pl";
    culture = "PL";
}
