// What an interpreter offers its scripts of itself: the members of the class TZulPascal
// (its object Self is registered with the script surface) and its engine as the class
// TatScripter (the object SSP).
#pragma once

#include "script/ZulScriptHost.h"

#include <memory>

class TZulPascal;

// Binds the interpreter's public members to lClass.
void ZulBindPascalClass(TScriptClass &lClass);
// Binds the engine's members to lClass, the class of SSP: its instances are interpreters,
// whose engine they reach. Running, Compiled, SourceCode (a copy of the lines compiled),
// Halt, Compile, Execute (refused while the script runs: a script never reruns itself) and
// ExecuteSubroutine (an error when the routine does not exist).
void ZulBindScripterClass(TScriptClass &lClass);
// The engine object of lPascal, SSP.
TScriptValue ZulScripterObject(TZulPascal &lPascal);
