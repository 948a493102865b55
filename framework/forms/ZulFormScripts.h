// What windows need of the program's scripts, and all they know of them. A window runs its
// scripts in a set of interpreters (IZulFormScripts) that the script layer makes for it
// (IZulFormScripting), names their routines, and hands its controls, items and tables to
// them as the script layer converts them. Without a script layer a window runs no scripts.
//
//     if (IZulFormScripts *scripts = creator->Scripts(); scripts && !scripts->Empty())
//         scripts->RunFunctionIfExists(QStringLiteral("fOnFormShow"));
#pragma once

#include "script/ZulScriptValue.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class IXMLNode;
class QObject;
class TObject;
class TQamDatabase;
class TQamTable;
class TZulFormItemBase;
class TZulHtmlPanel;

// What running a routine by name answered: that no interpreter had a routine of the name,
// else the routine's result (none when it gave none).
class TZulRoutineAnswer
{
public:
    explicit TZulRoutineAnswer(std::optional<TScriptValue> lResult) : fFound(true), fResult(std::move(lResult)) {}
    static TZulRoutineAnswer NotFound() { return TZulRoutineAnswer(); }

    bool Found() const { return fFound; }
    const std::optional<TScriptValue> &Result() const { return fResult; }

private:
    TZulRoutineAnswer() = default;

    bool fFound = false;
    std::optional<TScriptValue> fResult;
};

// The text of a routine's answer in lText; false for none (no result, empty, not found).
[[nodiscard]] bool ZulScriptAnswer(const TZulRoutineAnswer &lAnswer, QString &lText);
// An answer that reads as true ("true", "yes", "1") or as false ("false", "no", "0"), any case.
bool ZulScriptAnswerIsTrue(const QString &lText);
bool ZulScriptAnswerIsFalse(const QString &lText);

// The interpreters of one window, in the order its script elements come.
class IZulFormScripts
{
public:
    virtual ~IZulFormScripts() = default;

    // No script is loaded.
    virtual bool Empty() const = 0;
    // One of the interpreters is running a script.
    virtual bool Running() const = 0;
    // Hands a new connection to every interpreter.
    virtual void setDB(TQamDatabase *lDB) = 0;
    // Adds an interpreter of the window lCreator (page lPage, connection lDB) and runs the
    // script element lScript in it, relative names from lFolder; one that does not load or
    // run has shown its error and stays in the set.
    virtual void Load(IXMLNode *lScript, const QString &lFolder, TObject *lCreator, TObject *lPage,
                      TQamDatabase *lDB) = 0;

    // Last interpreter to first (RunFunctionIfExists), or first to last in the order they were
    // loaded (RunFunctionIfExistsInLoadOrder), until one answers BREAKVALUE; the answer of the
    // last one that ran the routine, not found when none had it. No result without
    // interpreters, or when the last one to run the routine gave none.
    virtual TZulRoutineAnswer RunFunctionIfExists(const QString &lName,
                                                  const std::vector<TScriptValue> &lArgs = {}) = 0;
    virtual TZulRoutineAnswer RunFunctionIfExistsInLoadOrder(const QString &lName,
                                                             const std::vector<TScriptValue> &lArgs = {}) = 0;
    // Last to first, running lCode as program text until some interpreter has the function;
    // answers as above.
    virtual TZulRoutineAnswer RunCode(const QString &lCode, const std::vector<TScriptValue> &lArgs = {}) = 0;
};

// The script layer as windows see it: makes each window's interpreters and converts the
// window's objects to script values (nil for none, or before the script classes exist).
class IZulFormScripting
{
public:
    virtual ~IZulFormScripting() = default;

    virtual std::unique_ptr<IZulFormScripts> NewFormScripts() = 0;
    virtual TScriptValue ControlValue(QObject *lControl) = 0;
    virtual TScriptValue ItemValue(TZulFormItemBase *lItem) = 0;
    virtual TScriptValue TableValue(TQamTable *lTable) = 0;
    // The clicks on lPanel's elements and links and the changes of its fields run lScripts.
    virtual void WatchHtmlPanel(IZulFormScripts &lScripts, TZulHtmlPanel &lPanel) = 0;
};

// The script layer; null while there is none. Set once by the script layer as the program
// starts, before any window exists.
IZulFormScripting *ZulFormScripting();
void ZulSetFormScripting(IZulFormScripting *lScripting);
// The arguments of an item event: the control and the item, as script objects (nil without
// the script layer).
std::vector<TScriptValue> ZulFormEventArgs(QObject *lControl, TZulFormItemBase *lItem);
// A new window's interpreters: the script layer's, else a set that holds and runs nothing.
std::unique_ptr<IZulFormScripts> ZulNewFormScripts();
