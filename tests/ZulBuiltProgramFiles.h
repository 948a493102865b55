// The built program's files placed in a test tree: "bin/zulprinter", the page program and
// zulsane beside it and its companion libraries in "lib" (the program finds them below its
// own folder's parent). The files are hard links, so the trees of such tests live beside the
// build: a copy of the sanitizer build is some 260 MB (a small temporary file system fills up
// with a few), and a copy open for writing while another thread forks is a program the kernel
// refuses to start.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <unistd.h>

// The template of a temporary tree beside the build of lProgram, its folder made.
inline QString ZulTreeTemplateBeside(const QString &lProgram)
{
    const QString folder = QFileInfo(lProgram).path() + QStringLiteral("/../test-trees");
    QDir().mkpath(folder);
    return folder + QStringLiteral("/tree-XXXXXX");
}

// lFrom at lTo: a hard link, or a copy across file systems. False when neither is there.
inline bool ZulPlaceFile(const QString &lFrom, const QString &lTo)
{
    QFile::remove(lTo);
    if (::link(QFile::encodeName(lFrom).constData(), QFile::encodeName(lTo).constData()) == 0)
        return true;
    return QFile::copy(lFrom, lTo);
}

// The program lProgram and the libraries of its build placed in lTree; answers what failed,
// empty when all is in place.
inline QString ZulPlaceBuiltProgram(const QString &lProgram, const QString &lTree)
{
    const QFileInfo built(lProgram);
    const QString bin = QDir(lTree).filePath(QStringLiteral("bin/"));
    const QString lib = QDir(lTree).filePath(QStringLiteral("lib/"));
    QDir().mkpath(bin);
    QDir().mkpath(lib);
    if (!ZulPlaceFile(built.filePath(), bin + QStringLiteral("zulprinter")))
        return QStringLiteral("cannot place ") + built.filePath();
    for (const QString &helper : {QStringLiteral("zulhtmlpages"), QStringLiteral("zulsane")}) {
        if (!ZulPlaceFile(built.path() + QLatin1Char('/') + helper, bin + helper))
            return QStringLiteral("cannot place ") + built.path() + QLatin1Char('/') + helper;
    }
    const QDir libraries(built.path() + QStringLiteral("/../lib"));
    for (const QString &name : libraries.entryList(QDir::Files)) {
        if (!ZulPlaceFile(libraries.filePath(name), lib + name))
            return QStringLiteral("cannot place ") + libraries.filePath(name);
    }
    return {};
}
