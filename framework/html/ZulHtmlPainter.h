// What the HTML engine (litehtml) asks of its surroundings, on Qt: fonts and text measures,
// drawing text, backgrounds (colours and images), borders with rounded corners and list
// markers on a QPainter, clipping, the media the text is laid out for, and the files it
// names, through TZulHtmlResources. One painter serves one laid-out document.
//
// For pages, a band of the document is drawn at a time: boxes are cut at its edges, and a
// text is drawn whole on the page where its line begins, so no line is cut in two.
#pragma once

#include "framework/html/ZulHtmlResources.h"

#include <QPainter>
#include <QRect>
#include <QString>

#include <litehtml.h>

#include <optional>
#include <string>
#include <vector>

class TZulHtmlPainter : public litehtml::document_container
{
public:
    struct TSettings
    {
        QString FontFamily = QStringLiteral("sans-serif");
        int FontSize = 16;       // in CSS pixels
        bool Print = false;      // laid out for paper: print media, no hinting
        QSize Viewport{800, 600};  // in CSS pixels
    };

    TZulHtmlPainter(TZulHtmlResources &lResources, TSettings lSettings);
    ~TZulHtmlPainter();

    const TSettings &Settings() const { return fSettings; }
    void setViewport(const QSize &lViewport) { fSettings.Viewport = lViewport; }
    // The painter the next draw paints on; null when not drawing.
    void setPainter(QPainter *lPainter);
    // Draws only the boxes from lDrawTop to lBottom and the texts whose lines begin from lTop
    // to lBottom (document pixels); see above.
    void setBand(int lDrawTop, int lTop, int lBottom);
    void clearBand();

    // The document's <title>; the cursor its element under the mouse asks for.
    const QString &Title() const { return fTitle; }
    const QString &Cursor() const { return fCursor; }

    // ---- litehtml::document_container
    litehtml::uint_ptr create_font(const litehtml::tchar_t *faceName, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics *fm) override;
    void delete_font(litehtml::uint_ptr hFont) override;
    int text_width(const litehtml::tchar_t *text, litehtml::uint_ptr hFont) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t *text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position &pos) override;
    int pt_to_px(int pt) const override;
    int get_default_font_size() const override;
    const litehtml::tchar_t *get_default_font_name() const override;
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker &marker) override;
    void load_image(const litehtml::tchar_t *src, const litehtml::tchar_t *baseurl, bool redraw_on_ready) override;
    void get_image_size(const litehtml::tchar_t *src, const litehtml::tchar_t *baseurl, litehtml::size &sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint &bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders &borders, const litehtml::position &draw_pos,
                      bool root) override;
    void set_caption(const litehtml::tchar_t *caption) override;
    void set_base_url(const litehtml::tchar_t *base_url) override;
    void link(const std::shared_ptr<litehtml::document> &doc, const litehtml::element::ptr &el) override;
    void on_anchor_click(const litehtml::tchar_t *url, const litehtml::element::ptr &el) override;
    void set_cursor(const litehtml::tchar_t *cursor) override;
    void transform_text(litehtml::tstring &text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring &text, const litehtml::tstring &url, litehtml::tstring &baseurl) override;
    void set_clip(const litehtml::position &pos, const litehtml::border_radiuses &bdr_radius, bool valid_x,
                  bool valid_y) override;
    void del_clip() override;
    void get_client_rect(litehtml::position &client) const override;
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t *tag_name,
                                                      const litehtml::string_map &attributes,
                                                      const std::shared_ptr<litehtml::document> &doc) override;
    void get_media_features(litehtml::media_features &media) const override;
    void get_language(litehtml::tstring &language, litehtml::tstring &culture) const override;

    static constexpr int kFar = 1 << 24;  // beyond any document

private:
    struct TFont;
    // Sets the painter's clip for what comes next: a text (lText) or a box.
    void clipFor(bool lText);

    TZulHtmlResources &fResources;
    TSettings fSettings;
    std::string fFontFamily;  // the default family, as the engine reads it
    QPainter *fPainter = nullptr;
    std::optional<QRect> fBand;  // of the boxes
    int fTextTop = 0;
    std::vector<QPainterPath> fClips;  // overflow clips, innermost last
    int fClipState = 0;                // changes with the band and the clips
    int fAppliedClip = -1;             // the state the painter's clip was set for, times two, plus one for text
    QString fTitle;
    QString fCursor;
};
