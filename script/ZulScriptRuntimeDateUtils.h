// The DateUtils unit of the runtime library: parts of a moment, the starts and ends of its
// day, month and year, steps by any unit, spans between two moments, comparisons and Unix time.
#pragma once

class TScriptLibrary;

void ScriptAddDateUtils(TScriptLibrary &lib);
