// The compiled-code file of a script: what a later load needs to skip the
// preprocessing (the processed text and the libraries it loads), with the stamps that
// tell whether it still holds: the digest of the script text it was made from and the
// digests of every included file and registered library it used.
//
// File layout (QDataStream, Qt 6.4 encoding, big-endian):
//   quint32 magic 0x5A554C53 ("ZULS"), quint16 version 1, QByteArray body, QByteArray MD5 of body
// body:
//   QString source digest, quint32 dependency count, per dependency (quint8 kind, QString
//   name, QString digest), QStringList libraries, QString processed text.
// A file with another magic or version, a wrong digest or a short body reads as nothing.
#pragma once

#include "framework/script/ZulPascalLibs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct TZulCompiledScript
{
    static constexpr quint32 kMagic = 0x5A554C53;
    static constexpr quint16 kVersion = 1;

    QString sourceDigest; // MD5 of the script text as given
    QList<TZulScriptDependency> dependencies;
    QStringList libs;
    QString text; // the preprocessed text

    // Nothing for a missing, foreign, other-version or damaged file.
    static std::optional<TZulCompiledScript> read(const QString &lCodeFile);
    // Creates the folder when missing; false when the file cannot be written.
    bool write(const QString &lCodeFile) const;

    // Whether the code file may stand in for lCode of lScriptFile: written after the script
    // and after every included file, made from the same text, and every dependency (file or
    // registered library) still reads as it did.
    [[nodiscard]] bool isFreshFor(const QString &lCodeFile, const QString &lScriptFile, const QString &lCode) const;
};
