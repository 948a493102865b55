// How controls look as scripts set them: Font (TFont: Name, Size, Style, Color) and Color of
// every control, the TColor constants (clRed ... clWindowText, clDefault, clNone), the font
// styles fsBold, fsItalic, fsUnderline and fsStrikeOut, and an edit's PasswordChar.
#include "framework/script/ZulPascalSurfaceAreas.h"

#include "core/ZulUtils.h"
#include "framework/forms/ZulControlStyle.h"
#include "framework/script/ZulPascalBind.h"

#include <QFont>
#include <QLineEdit>
#include <QWidget>

namespace {

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };

QWidget &widget(void *self)
{
    if (auto *control = qobject_cast<QWidget *>(static_cast<QObject *>(self)))
        return *control;
    throw TScriptValueError(QStringLiteral("EInvalidCast"), QStringLiteral("Invalid class typecast"));
}

template <class Change>
void changeFont(void *self, Change lChange)
{
    QFont font = widget(self).font();
    lChange(font);
    widget(self).setFont(font);
}

TScriptValue styleOf(const QFont &lFont)
{
    std::vector<TScriptValue> styles;
    const std::pair<bool, TFontStyle> flags[] = {{lFont.bold(), fsBold}, {lFont.italic(), fsItalic},
                                                 {lFont.underline(), fsUnderline}, {lFont.strikeOut(), fsStrikeOut}};
    for (const auto &[on, style] : flags)
        if (on)
            styles.push_back(TScriptValue(int64_t(style)));
    return TScriptValue::array(std::move(styles));
}

// A set of font styles: an array of their ordinals (what [fsBold, fsItalic] gives), or one style.
void setStyle(QFont &lFont, const TScriptValue &lStyles)
{
    std::vector<TScriptValue> styles;
    if (lStyles.isArray())
        styles = lStyles.rawArray()->items;
    else if (!lStyles.isEmpty())
        styles = {lStyles};
    const auto has = [&styles](TFontStyle lStyle) {
        return std::any_of(styles.begin(), styles.end(), [lStyle](const TScriptValue &v) { return v.toInt() == lStyle; });
    };
    lFont.setBold(has(fsBold));
    lFont.setItalic(has(fsItalic));
    lFont.setUnderline(has(fsUnderline));
    lFont.setStrikeOut(has(fsStrikeOut));
}

void addFontClass(TScriptLibrary &lib, const TScriptClass *&lFontClass)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TFont"));
    lFontClass = &c;
    c.property(
        QStringLiteral("Name"), 0, [](void *self, TScriptArgs &) { return TScriptValue(widget(self).font().family()); },
        [](void *self, TScriptArgs &, const TScriptValue &v) {
            changeFont(self, [&v](QFont &font) { font.setFamily(v.toString()); });
        });
    c.property(
        QStringLiteral("Size"), 0,
        [](void *self, TScriptArgs &) { return TScriptValue(int64_t(widget(self).font().pointSize())); },
        [](void *self, TScriptArgs &, const TScriptValue &v) {
            const int64_t size = v.toInt();
            if (size < 1 || size > 1000)
                throw TScriptValueError(QStringLiteral("ERangeError"), QStringLiteral("Font size out of range: %1").arg(size));
            changeFont(self, [size](QFont &font) { font.setPointSize(int(size)); });
        });
    c.property(
        QStringLiteral("Style"), 0, [](void *self, TScriptArgs &) { return styleOf(widget(self).font()); },
        [](void *self, TScriptArgs &, const TScriptValue &v) {
            changeFont(self, [&v](QFont &font) { setStyle(font, v); });
        });
    c.property(
        QStringLiteral("Color"), 0,
        [](void *self, TScriptArgs &) { return TScriptValue(int64_t(ZulControlStyle::FontColor(widget(self)))); },
        [](void *self, TScriptArgs &, const TScriptValue &v) {
            ZulControlStyle::SetFontColor(widget(self), int32_t(v.toInt()));
        });
}

} // namespace

void ZulBindPasswordChar(TScriptClass &edit)
{
    const auto lineEdit = [](void *self) -> QLineEdit & {
        if (auto *line = qobject_cast<QLineEdit *>(static_cast<QObject *>(self)))
            return *line;
        throw TScriptValueError(QStringLiteral("EInvalidCast"), QStringLiteral("Invalid class typecast"));
    };
    edit.property(
        QStringLiteral("PasswordChar"), 0,
        [lineEdit](void *self, TScriptArgs &) {
            const QChar mask = ZulControlStyle::PasswordChar(lineEdit(self));
            return TScriptValue(mask.isNull() ? QString() : QString(mask));
        },
        [lineEdit](void *self, TScriptArgs &, const TScriptValue &v) {
            const QString text = v.toString();
            ZulControlStyle::SetPasswordChar(lineEdit(self), text.isEmpty() ? QChar() : text[0]);
        });
}

void ZulPascalSurfaceFonts(TScriptLibrary &lib, TScriptClass &control)
{
    static const TScriptClass *fontClass = nullptr;
    addFontClass(lib, fontClass);
    lib.addEnumeration({QStringLiteral("fsBold"), QStringLiteral("fsItalic"), QStringLiteral("fsUnderline"),
                        QStringLiteral("fsStrikeOut")});
    for (const auto &[name, value] : TZulUtils::NamedColours())
        lib.addConstant(name, TScriptValue(int64_t(value)));
    // The font is a part of its control: a script keeping it after the control went gets an error.
    control.property(QStringLiteral("Font"), 0, [](void *self, TScriptArgs &) {
        widget(self);
        return ZulPascalBind::partValue(self, static_cast<QObject *>(self), fontClass);
    });
    control.property(
        QStringLiteral("Color"), 0,
        [](void *self, TScriptArgs &) { return TScriptValue(int64_t(ZulControlStyle::Color(widget(self)))); },
        [](void *self, TScriptArgs &, const TScriptValue &v) { ZulControlStyle::SetColor(widget(self), int32_t(v.toInt())); });
}
