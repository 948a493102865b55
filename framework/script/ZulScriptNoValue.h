// The script language's "no result": its constant NOVALUE, a text a script gets where the
// program has none to give (an input box not confirmed, a routine no interpreter ran) and may
// answer itself to give none. The program's own "no result" is an empty std::optional; the
// script surface converts between the two here, so no other code meets the text.
#pragma once

#include "script/ZulScriptValue.h"

#include <QString>

#include <optional>

inline const QString kZulScriptNoValue = QStringLiteral("@@%$!@");

// The value a script gets for lResult: NOVALUE for none.
inline TScriptValue ZulScriptValueOf(std::optional<TScriptValue> lResult)
{
    return lResult ? std::move(*lResult) : TScriptValue(kZulScriptNoValue);
}
inline TScriptValue ZulScriptValueOf(const std::optional<QString> &lResult)
{
    return TScriptValue(lResult.value_or(kZulScriptNoValue));
}

// A script's answer as the program reads it: none for NOVALUE.
inline std::optional<TScriptValue> ZulScriptResultOf(TScriptValue lAnswer)
{
    if (lAnswer.isString() && lAnswer.rawString() == kZulScriptNoValue)
        return std::nullopt;
    return lAnswer;
}
