// How scripts see a routine's answer. A routine answers the script language's BREAKVALUE to
// stop a run over a window's interpreters, and program text answers it once it ran; a script
// asking an interpreter for a routine it does not have gets a not-found text. The program reads
// a routine's answer as a TZulRoutineAnswer; the script surface converts between the two here,
// so no other code meets the texts.
#pragma once

#include "framework/forms/ZulFormScripts.h"
#include "framework/script/ZulScriptNoValue.h"

#include <QString>

inline const QString kZulScriptBreakValue = QStringLiteral("@##!#$@");
inline const QString kZulScriptNotFound = QStringLiteral("@%%$!@");

// The answer of program text that ran: BREAKVALUE.
inline TZulRoutineAnswer ZulScriptBreak()
{
    return TZulRoutineAnswer(TScriptValue(kZulScriptBreakValue));
}

// The routine answered BREAKVALUE: the run over the interpreters stops.
inline bool ZulScriptAsksBreak(const TZulRoutineAnswer &lAnswer)
{
    const std::optional<TScriptValue> &result = lAnswer.Result();
    return result && result->isString() && result->rawString() == kZulScriptBreakValue;
}

// The value a script gets for lAnswer: the not-found text, NOVALUE for no result.
inline TScriptValue ZulScriptValueOf(const TZulRoutineAnswer &lAnswer)
{
    return lAnswer.Found() ? ZulScriptValueOf(lAnswer.Result()) : TScriptValue(kZulScriptNotFound);
}

// A routine's value as the program reads it: not found for the not-found text (a routine that
// hands on what it was given for a missing one), no result for NOVALUE.
inline TZulRoutineAnswer ZulRoutineAnswerOf(TScriptValue lValue)
{
    if (lValue.isString() && lValue.rawString() == kZulScriptNotFound)
        return TZulRoutineAnswer::NotFound();
    return TZulRoutineAnswer(ZulScriptResultOf(std::move(lValue)));
}
