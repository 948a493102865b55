// An HTML panel: a scrolled view of an HTML text laid out by the engine, whose element tree
// its owner reads and changes; every change is laid out and drawn at the next turn of the
// event loop (or at once when the panel is asked about its layout). A click names the element
// under the mouse, and the link it lies in; form fields (input, textarea, select) are Qt
// widgets over their elements' boxes, their values kept in the elements.
//
//     auto *panel = new TZulHtmlPanel(parent);
//     panel->OnElementClick = [](TZulHtmlElement *e, Qt::MouseButton, Qt::KeyboardModifiers) { ... };
//     panel->setHtml(QStringLiteral("<div onclick=\"pascal:Pay\">Zapłać</div>"));
#pragma once

#include "framework/html/ZulHtmlDocument.h"
#include "framework/html/ZulHtmlLayout.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>

class TZulHtmlPanel : public QAbstractScrollArea
{
public:
    // A panel is laid out on the main thread, so its text is bounded to what the engine lays
    // out in well under 0.1 s (bench/HtmlBench.cpp): the elements, the characters of text and
    // the nesting of the text (Limits), and the work of laying it out (kMaxLayoutWork, see
    // TZulHtmlLayout::LayoutWork). A text beyond them is not laid out: the panel shows the
    // reason in its place. HTML labels are bounded the same way.
    static TZulHtmlLimits Limits();
    static constexpr int64_t kMaxLayoutWork = 32768;
    // Builds lDocument into lLayout, or in its place a notice saying why it is not laid out:
    // lRefusal, why its text could not be read, or its layout work over kMaxLayoutWork. The
    // notice, null while the text is shown, must outlive what lLayout built.
    static std::unique_ptr<TZulHtmlDocument> BuildWithinBounds(TZulHtmlLayout &lLayout, const TZulHtmlDocument &lDocument,
                                                               const QString &lStyles, bool lFieldsAsWidgets,
                                                               QString lRefusal);
    // What a notice says.
    static QString RefusalOf(const TZulHtmlDocument *lNotice);

    explicit TZulHtmlPanel(QWidget *lParent = nullptr);
    ~TZulHtmlPanel() override;

    // Shows lHtml in a new element tree; the elements of the old one are gone. A text beyond
    // the limits or the layout work is refused: the panel keeps its text as it was and
    // ZulError is thrown with the reason. The text is laid out now, to know its work.
    void setHtml(const QString &lHtml);
    // Shows lHtml as setHtml does; a text beyond the limits leaves the panel's tree empty, the
    // panel showing the reason in its place (as for a text over the layout work, found when
    // the panel lays it out). For texts no one is told of a refusal, as a window's own.
    void showHtml(const QString &lHtml);
    // The text as it stands now, changes included.
    QString Html() const;
    TZulHtmlDocument *Document() const { return fDocument; }
    // The style sheet read ahead of the text's own.
    void setStyles(const QString &lStyles);
    const QString &Styles() const { return fStyles; }
    // lBase: the folder relative names of images and style sheets start from; lRoots: the
    // folders they may be read from.
    void setFolders(const QString &lBase, const QStringList &lRoots);
    // Replaces the reading of images (the panel's image event): lLoader gets an image's name as
    // the text writes it.
    void setImageLoader(std::function<QImage(const QString &lSrc)> lLoader);

    // A left click on an element (the innermost one under the mouse), then, when it lies in a
    // link (an "a" with "href"), on that link; a field changed by the user. The handlers may
    // change or replace the text.
    std::function<void(TZulHtmlElement *lElement, Qt::MouseButton lButton, Qt::KeyboardModifiers lKeys)> OnElementClick;
    std::function<void(TZulHtmlElement *lLink)> OnLinkClick;
    std::function<void(TZulHtmlElement *lField)> OnFieldChange;

    // Lays out what changed now.
    void Relayout();
    // The innermost element at lPoint of the panel's viewport.
    TZulHtmlElement *ElementAt(const QPoint &lPoint);
    // lElement's box in the viewport; empty when it is not shown.
    QRect BoxOf(const TZulHtmlElement *lElement);
    // The elements lSelector picks below lWithin (null: the whole text), in document order.
    std::vector<TZulHtmlElement *> Select(const QString &lSelector, const TZulHtmlElement *lWithin);
    // The widget that shows a field; null for other elements.
    QWidget *FieldWidget(const TZulHtmlElement *lField);
    // Why the text is not shown; empty while it is.
    QString Refusal();

protected:
    void paintEvent(QPaintEvent *lEvent) override;
    void resizeEvent(QResizeEvent *lEvent) override;
    void mouseReleaseEvent(QMouseEvent *lEvent) override;
    void mouseMoveEvent(QMouseEvent *lEvent) override;
    void leaveEvent(QEvent *lEvent) override;
    void scrollContentsBy(int lDx, int lDy) override;
    void changeEvent(QEvent *lEvent) override;

private:
    struct TField;
    void adopt(TZulHtmlDocument *lDocument);
    void changed(TZulHtmlElement *lElement, bool lLayout);
    void ensureLaidOut();
    void build();
    void render();
    void placeFields();
    void makeWidget(const std::shared_ptr<TField> &lField);
    void showValue(TField &lField);
    TZulHtmlPainter::TSettings settings() const;
    QPoint offset() const;

    TZulHtmlResources fResources{QString(), {}};
    std::function<QImage(const QString &)> fImageLoader;
    QString fStyles;
    TZulHtmlDocument *fDocument = nullptr;  // a child of the panel
    std::unique_ptr<TZulHtmlLayout> fLayout;
    QString fReadRefusal;  // why the text last set could not be read
    std::unique_ptr<TZulHtmlDocument> fNotice;  // laid out in the text's place: why it is not shown
    bool fBuilt = false;     // the layout holds the tree as it is
    int fRenderedWidth = -1;
    bool fRelayoutPosted = false;
    QHash<QObject *, std::shared_ptr<TField>> fFields;  // by their elements' guards
};
