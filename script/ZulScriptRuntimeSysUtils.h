// The parts of the runtime library's SysUtils unit beyond the string, number and date
// routines: files and folders by name, the parts of a file name, the Try... conversions and
// the locale-aware comparisons.
#pragma once

class TScriptLibrary;

void ScriptAddSysUtils(TScriptLibrary &lib);
