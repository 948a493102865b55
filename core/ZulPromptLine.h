// TZulPromptLine reads the program's command line against registered options: "/"
// and an option's name (any letter case), followed by exactly as many values as the
// option was registered with, whatever those arguments contain.
#pragma once

#include "core/ZulClasses.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// One registered option and what the command line gave for it.
struct TPromptLineParam
{
    QString Name;          // lower case
    int32_t ParamCount = 0;
    QStringList params;    // the values, in command-line order
    QString Desc;          // help line, "/config [name] - nazwa pliku konfiguracyjnego"
    bool Checked = false;  // the option was given
};

class TZulPromptLine
{
public:
    // Registers an option under lName in lower case, taking lParams values. A name
    // registered before is accepted, but only its first registration is ever matched.
    void AddParam(const QString &lName, int32_t lParams, const QString &lDesc);
    // Reads the process's arguments after the program's path (QCoreApplication's list).
    void Analise();
    // Reads lArguments, the arguments after the program's path. An argument that is,
    // after trimming blanks and control characters, "/" and a registered name marks
    // that option given and takes the next arguments, untrimmed, as its values (fewer
    // when the list ends first). Everything else is ignored. Reading twice appends the
    // values again.
    void Analise(const QStringList &lArguments);
    // True when an option of that name (any letter case) is registered and was given.
    bool isParam(const QString &S) const { return Find(S) != nullptr; }
    // The first registered option of that name that was given; null otherwise.
    const TPromptLineParam *Find(const QString &S) const;
    // Value W (from 0) of that option when it was given with more than W values; D in
    // every other case, a negative W included.
    QString Param(const QString &S, int32_t W, const QString &D) const;
    // True for "1", "on", "yes" and "tak" in any letter case; false for anything else,
    // the empty text and texts with blanks around them included.
    static bool isTrueParam(const QString &S);
    // Writes the usage text to standard output: " Użycie: ", then each option's help
    // line after five blanks, in registration order.
    void Desc() const;

private:
    TZulList<TPromptLineParam> fParams{true, false};
};
