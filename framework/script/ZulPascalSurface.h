// What every script interpreter offers its script: the program's host classes and native
// functions (built once and shared by every interpreter), the interpreter's own objects
// (Application, APP, Self, SSP, Home, Page, Form, DB, Main) and the constants of AddConstants.
// An interpreter made without a setup of its own is set up by these (TZulPascalSetup).
#pragma once

#include <memory>

class TQamDatabase;
class TScriptLibrary;
class TZulPascal;

namespace ZulPascalSurface {

// The host classes, enumerations, constants and native functions of every interpreter;
// read-only once built, so interpreters on any thread share it.
std::shared_ptr<const TScriptLibrary> Classes();
// Offers the shared classes to lPascal and registers its objects in lOwn, the library of
// the interpreter's own names. A missing Home, Page, Form, DB or Main is the interpreter's
// null object, and so is Application (no window application object is offered).
void InitScripter(TZulPascal &lPascal, TScriptLibrary &lOwn);
// The constants of the table in lOwn: the two file constants from the interpreter's loaded
// file, the folder constants from APP's PATH (empty without APP). Called before every compilation.
void AddConstants(const TZulPascal &lPascal, TScriptLibrary &lOwn);
// Registers lDB as the object DB, or the null object when it is none.
void SetDB(const TZulPascal &lPascal, TScriptLibrary &lOwn, TQamDatabase *lDB);

} // namespace ZulPascalSurface
