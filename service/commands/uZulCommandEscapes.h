// The control-byte escapes of the command language: a raw printer frame writes "[STX]",
// a form line "{STX}", and so on for the ten bytes a printer frame or a form line needs.
#pragma once

#include <QByteArray>

// Replaces "[STX]", "[ETX]", "[TAB]", "[LF]", "[CR]", "[ENQ]", "[BEL]", "[CAN]", "[DLE]" and
// "[ESC]", in any letter case and in that order, by their bytes.
QByteArray ZulDecodeSquareEscapes(QByteArray lText);
// The same with braces: "{STX}" ... "{ESC}".
QByteArray ZulDecodeBraceEscapes(QByteArray lText);
