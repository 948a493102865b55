// What an interpreter offers its scripts of itself: the classes TNullObject,
// TZulPascal (its public members) and TZulFileDialog, and the objects Self (the
// interpreter), OpenDialog and SaveDialog (its two file dialogs).
#pragma once

#include "ZulScriptHost.h"

#include <memory>

class TZulFileDialog;
class TZulPascal;

std::shared_ptr<TScriptLibrary> ZulPascalSelfLibrary(TZulPascal &lPascal, TZulFileDialog &lOpenDialog,
                                                     TZulFileDialog &lSaveDialog);
