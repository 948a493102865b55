// The file-to-file frame the companion library's file operations share: the output
// replaces its file only when the operation succeeded, so a failed call leaves whatever
// stood under that name before.
#pragma once

#include "platform/companion/ZulCompanionResult.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

namespace ZulCompanion {

// Opens fileIn for reading and fileOut for an all-or-nothing write, runs
// operation(QFile &in, QSaveFile &out) and commits the output when it answers Ok.
// BadArgument for an empty name; ReadFailed or WriteFailed when a file cannot be opened
// or the output cannot be committed; otherwise the operation's own result.
template <class Operation>
Result BetweenFiles(const QString &fileIn, const QString &fileOut, Operation operation)
{
    if (fileIn.isEmpty() || fileOut.isEmpty())
        return Result::BadArgument;
    QFile in(fileIn);
    if (!in.open(QIODevice::ReadOnly))
        return Result::ReadFailed;
    QSaveFile out(fileOut);
    if (!out.open(QIODevice::WriteOnly))
        return Result::WriteFailed;
    const Result r = operation(in, out);
    if (r != Result::Ok) {
        out.cancelWriting();
        return r;
    }
    return out.commit() ? Result::Ok : Result::WriteFailed;
}

} // namespace ZulCompanion
