#include "framework/forms/ZulControlStyle.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QVariant>
#include <QWidget>

namespace {

constexpr const char *kFontColor = "zulFontColor";
constexpr const char *kColor = "zulColor";
constexpr const char *kPasswordChar = "zulPasswordChar";
constexpr const char *kStyled = "zulOwnStyle";

// The palette role of each system colour number the toolkit knows; the window colour for others.
QPalette::ColorRole systemRole(int lIndex)
{
    switch (lIndex) {
    case 5: return QPalette::Base;                // clWindow
    case 7:                                       // clMenuText
    case 8:                                       // clWindowText
    case 9: return QPalette::WindowText;          // clCaptionText
    case 13: return QPalette::Highlight;          // clHighlight
    case 14: return QPalette::HighlightedText;    // clHighlightText
    case 15: return QPalette::Button;             // clBtnFace
    case 16: return QPalette::Dark;               // clBtnShadow
    case 17: return QPalette::PlaceholderText;    // clGrayText
    case 18: return QPalette::ButtonText;         // clBtnText
    case 20: return QPalette::Light;              // clBtnHighlight
    case 21: return QPalette::Shadow;             // cl3DDkShadow
    case 22: return QPalette::Midlight;           // cl3DLight
    case 23: return QPalette::ToolTipText;        // clInfoText
    case 24: return QPalette::ToolTipBase;        // clInfoBk
    default: return QPalette::Window;
    }
}

bool takesText(const QWidget &lControl)
{
    return qobject_cast<const QLineEdit *>(&lControl) || qobject_cast<const QAbstractScrollArea *>(&lControl)
           || qobject_cast<const QComboBox *>(&lControl);
}

// The control's own style sheet from the colours it keeps; none when it keeps none.
void restyle(QWidget &lControl)
{
    QString rules;
    const QVariant text = lControl.property(kFontColor);
    const QVariant back = lControl.property(kColor);
    if (text.isValid())
        rules += QStringLiteral("color: %1;").arg(ZulControlStyle::ToQColor(text.toInt()).name());
    if (back.isValid())
        rules += QStringLiteral("background-color: %1;").arg(ZulControlStyle::ToQColor(back.toInt()).name());
    const QVariant mask = lControl.property(kPasswordChar);
    if (mask.isValid())
        rules += QStringLiteral("lineedit-password-character: %1;").arg(mask.toInt());
    lControl.setProperty(kStyled, !rules.isEmpty());
    // A widget of no styled class paints a style sheet's background only when asked to.
    lControl.setAttribute(Qt::WA_StyledBackground, back.isValid());
    lControl.setStyleSheet(rules.isEmpty() ? QString() : QStringLiteral("*[%1=\"true\"] { %2 }").arg(QLatin1String(kStyled), rules));
}

void keep(QWidget &lControl, const char *lProperty, int32_t lColor)
{
    const bool none = lColor == ZulControlStyle::clDefault || lColor == ZulControlStyle::clNone;
    lControl.setProperty(lProperty, none ? QVariant() : QVariant(lColor));
    restyle(lControl);
}

} // namespace

namespace ZulControlStyle {

QColor ToQColor(int32_t lColor)
{
    if (lColor == clDefault || lColor == clNone)
        return QColor();
    const auto value = uint32_t(lColor);
    if ((value >> 24) == 0xFF)
        return QApplication::palette().color(systemRole(int(value & 0xFF)));
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

int32_t FontColor(const QWidget &lControl)
{
    const QVariant kept = lControl.property(kFontColor);
    return kept.isValid() ? kept.toInt() : clWindowText;
}

void SetFontColor(QWidget &lControl, int32_t lColor)
{
    keep(lControl, kFontColor, lColor);
}

int32_t Color(const QWidget &lControl)
{
    const QVariant kept = lControl.property(kColor);
    if (kept.isValid())
        return kept.toInt();
    return takesText(lControl) ? clWindow : clBtnFace;
}

void SetColor(QWidget &lControl, int32_t lColor)
{
    keep(lControl, kColor, lColor);
}

} // namespace ZulControlStyle

namespace ZulControlStyle {

QChar PasswordChar(const QLineEdit &lEdit)
{
    const QVariant mask = lEdit.property(kPasswordChar);
    return lEdit.echoMode() == QLineEdit::Password && mask.isValid() ? QChar(mask.toInt()) : QChar();
}

void SetPasswordChar(QLineEdit &lEdit, QChar lChar)
{
    lEdit.setProperty(kPasswordChar, lChar.isNull() ? QVariant() : QVariant(int(lChar.unicode())));
    lEdit.setEchoMode(lChar.isNull() ? QLineEdit::Normal : QLineEdit::Password);
    restyle(lEdit);
}

QIcon Swatch(int32_t lColor)
{
    QPixmap square(16, 16);
    square.fill(ToQColor(lColor));
    QPainter painter(&square);
    painter.setPen(Qt::darkGray);
    painter.drawRect(0, 0, 15, 15);
    return QIcon(square);
}

} // namespace ZulControlStyle
