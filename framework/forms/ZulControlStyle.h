// The colours of a control as windows and scripts name them: TColor values ($00BBGGRR, a
// system colour $FF0000nn, clDefault and clNone), and the character an edit masks a password
// with. A control keeps its own text and background colour and its mask in a style sheet of
// its own, so the skin never paints over them.
//
//     ZulControlStyle::SetFontColor(*label, 0x0000FF); // red text
//     ZulControlStyle::Color(*edit);                   // clWindow until one is set
#pragma once

#include <QChar>
#include <QColor>
#include <QIcon>

#include <cstdint>

class QLineEdit;
class QWidget;

namespace ZulControlStyle {

inline constexpr int32_t clNone = 0x1FFFFFFF;
inline constexpr int32_t clDefault = 0x20000000;
inline constexpr int32_t clWindow = int32_t(0xFF000005u);
inline constexpr int32_t clWindowText = int32_t(0xFF000008u);
inline constexpr int32_t clBtnFace = int32_t(0xFF00000Fu);

// The colour a TColor shows: a system colour from the application's palette; an invalid colour
// for clDefault and clNone.
QColor ToQColor(int32_t lColor);

// The control's text colour: the one set, else clWindowText.
int32_t FontColor(const QWidget &lControl);
// Sets the text colour; clDefault or clNone gives the control back the skin's.
void SetFontColor(QWidget &lControl, int32_t lColor);
// The control's background colour: the one set, else clWindow for edits, memos and lists and
// clBtnFace for other controls.
int32_t Color(const QWidget &lControl);
// Sets the background colour; clDefault or clNone gives the control back the skin's.
void SetColor(QWidget &lControl, int32_t lColor);

// The character the edit hides its text behind; a null character while it shows its text.
QChar PasswordChar(const QLineEdit &lEdit);
// Hides the edit's text behind lChar, or shows it again for a null character.
void SetPasswordChar(QLineEdit &lEdit, QChar lChar);

// A small square of the colour, as colour lists show beside a colour's name.
QIcon Swatch(int32_t lColor);

} // namespace ZulControlStyle
