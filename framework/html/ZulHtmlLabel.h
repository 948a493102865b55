// An HTML label: a QLabel whose text is HTML laid out and drawn by the engine, in the label's
// font and colour, aligned as the label's alignment says (the text's block within the label's
// height, its lines within its width), wrapped unless word wrap is off. Everything QLabel
// offers (text, alignment, font) stays as it is. A label is laid out on the main thread as a
// panel is, within the panel's bounds: a text beyond them is not laid out, the label showing
// the reason in its place.
//
//     auto *label = new TZulHtmlLabel(parent);
//     label->setText(QStringLiteral("Suma: <b>12,00 zł</b>"));
#pragma once

#include "framework/html/ZulHtmlDocument.h"
#include "framework/html/ZulHtmlLayout.h"

#include <QLabel>

#include <memory>

class TZulHtmlLabel : public QLabel
{
public:
    explicit TZulHtmlLabel(QWidget *lParent = nullptr);
    ~TZulHtmlLabel() override;

    // lBase: the folder relative names of images start from; lRoots: the folders they may be
    // read from (none until set).
    void setFolders(const QString &lBase, const QStringList &lRoots);
    // Sets the text as setText does; a text beyond the bounds is refused: the label keeps the
    // text it had and ZulError is thrown with the reason.
    void setHtml(const QString &lHtml);
    // Why the text is not shown; empty while it is.
    QString Refusal() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int lWidth) const override;

protected:
    void paintEvent(QPaintEvent *lEvent) override;

private:
    // The layout of the present text, font and alignment at lWidth.
    TZulHtmlLayout &laidOut(int lWidth) const;

    mutable TZulHtmlResources fResources{QString(), {}};
    mutable std::unique_ptr<TZulHtmlDocument> fDocument;
    mutable std::unique_ptr<TZulHtmlDocument> fNotice;  // laid out in the text's place: why it is not shown
    mutable std::unique_ptr<TZulHtmlLayout> fLayout;
    mutable QString fText;   // what the layout shows: text, styles and font
    mutable int fWidth = -1;
    mutable int fContentWidth = 0;  // what the content needs at fWidth
};
