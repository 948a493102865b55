// The compiler: parses a program text and the units it uses and resolves every
// name to a slot, routine or host entry, giving the tree the evaluator runs.
#pragma once

#include "script/ZulScriptHost.h"
#include "script/ZulScriptNodes.h"

#include <memory>
#include <vector>

struct TScriptCompileError
{
    QString message;
    int line = 0;
    int column = 0;
    QString unit;
};

// Throws TScriptCompileError for text that does not compile or names nothing known.
std::unique_ptr<TScriptProgram> ScriptCompile(const QString &text,
                                              const std::vector<std::shared_ptr<const TScriptLibrary>> &libraries,
                                              const TScriptUnitResolver &resolver);
