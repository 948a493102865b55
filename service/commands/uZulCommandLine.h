// TZulCommandLine, one line of the command language taken apart: comment or command, its
// protocol filter, its name, its argument text, its named block and its arguments. Parsing
// neither runs nor answers anything; the interpreter decides on the parts.
#pragma once

#include <QString>
#include <QStringList>

struct TZulCommandLine
{
    // Parses lLine. Never fails: any text gives some name, possibly the empty one.
    static TZulCommandLine Parse(const QString &lLine);

    // The value of the first named pair called lName (without regard to case); an empty text
    // when there is none.
    QString Named(const QString &lName) const;
    // True when the named block has a pair called lName (without regard to case).
    bool HasNamed(const QString &lName) const;
    // The text after the first "#" with the named block left in: for a command whose
    // argument is a document of its own, where "[...]" is content.
    QString WholeArgumentText() const;

    // The line without white space and control characters at either end.
    QString Text;
    // A comment line (first character ";" or "/"): it is neither run nor answered.
    bool Comment = false;
    // The word of a leading "{word}", lower-cased; empty when there is none.
    QString ProtocolFilter;
    // The line after the leading "#" and the protocol filter were taken off, case kept.
    QString FullLine;
    // The text before the first "#", trimmed and upper-cased.
    QString Name;
    // The text after the first "#", unchanged but for the named block cut out of it.
    QString ArgumentText;
    // The argument text split at "#": empty parts count, an empty last part is dropped.
    QStringList Arguments;
    // The named block's names (lower-cased) and values, in step.
    QStringList NamedKeys;
    QStringList NamedValues;
};

// True when a line filtered for lFilter (lower-cased) runs on a printer that last spoke
// lLastProtocol: a family word ("posnet", "novitus", ...) needs to appear in the protocol's
// name, any other word must be the whole name. An empty filter lets every line run.
bool ZulProtocolFilterMatches(const QString &lFilter, const QString &lLastProtocol);
