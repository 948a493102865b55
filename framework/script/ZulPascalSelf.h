// What an interpreter offers its scripts of itself: the members of the class TZulPascal
// (its object Self is registered with the script surface), and the class TZulFileDialog
// with the objects OpenDialog and SaveDialog, the interpreter's two file dialogs.
#pragma once

#include "script/ZulScriptHost.h"

#include <memory>

class TZulFileDialog;

// Binds the interpreter's public members to lClass.
void ZulBindPascalClass(TScriptClass &lClass);
// Binds the file dialog's members (FileName, Filter, InitialDir, Title, DefaultExt, Execute)
// to a class whose instances are TZulFileDialogs handed over as TObject.
void ZulBindFileDialogClass(TScriptClass &lClass);
// The dialog class and the two dialog objects of one interpreter.
std::shared_ptr<TScriptLibrary> ZulPascalDialogsLibrary(TZulFileDialog &lOpenDialog, TZulFileDialog &lSaveDialog);
