// The Posnet protocol's numbered non-fiscal forms as the emulator prints them: the title lines
// of each form and header variant, and each form's numbered lines, each a template of the
// paper roll (TZulFiscalEmulatorBase::fillTemplate) into which the line's values are filled.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct TZulPosnetFormLine
{
    enum class TKind
    {
        Templates, // each template filled from its own first value and printed as a line
        Pair,      // a left and a right template on one line (printTemplatePair)
        Label,     // the label at the left edge, the whole values text at the right edge
    };
    TKind Kind = TKind::Templates;
    QStringList Texts;          // the templates, the left and right template, or the label
    QList<int32_t> FirstValues; // Templates: the first value index of each
};

class TZulPosnetEmulatorForms
{
public:
    TZulPosnetEmulatorForms() = delete;

    // The title lines of a form's header variant; none when the form or the variant has no title.
    static std::optional<QStringList> Title(int32_t lForm, int32_t lVariant);
    // The line of a form; none when the form has no such line.
    static std::optional<TZulPosnetFormLine> Line(int32_t lForm, int32_t lLine);
};
