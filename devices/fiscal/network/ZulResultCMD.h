// TResultCMD: one answer line of the service's command language, as another instance of the
// service writes it: "+OK", "+OK#" and values separated by "#", or "+ERR#" and the error.
#pragma once

#include <QString>
#include <QStringList>

class TResultCMD
{
public:
    // The text of an answer that is no answer of the command language; the answer follows it.
    static QString InvalidAnswerText();

    // Reads S: trimmed of blanks and control bytes (the leading byte 1 of every answer line
    // included) into LastResult; the values of a success into Params (empty inner values
    // kept, an empty last one dropped); the text after "+ERR#" (code, "#", text), or the
    // invalid-answer text, into ErrorStr. ErrorStr is left as it was on a success.
    void Parse(const QString &S);
    // An answer that did not come whole: its error is the invalid-answer text and what came.
    void Fail(const QString &lText);
    // A command that was not sent: its error is lText.
    void Refuse(const QString &lText) { fErrorStr = lText; }

    bool isError() const { return !fErrorStr.isEmpty(); }
    const QString &ErrorStr() const { return fErrorStr; }
    const QString &LastResult() const { return fLastResult; }
    const QStringList &Params() const { return fParams; }
    // Value lIndex from 1; raises ZulError "List index out of bounds (n)" when the answer
    // has fewer values.
    QString Value(int lIndex) const;

private:
    QString fErrorStr;
    QString fLastResult;
    QStringList fParams;
};
