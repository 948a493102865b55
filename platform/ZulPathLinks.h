// Whether a path reaches its place through a symbolic link, asked of the file system itself
// (lstat on each component), not of the path's text; and writing a file below a folder
// without following one.
#pragma once

#include <QByteArray>
#include <QString>

// Whether lPath, an absolute path inside lFolder ("/" separated, without "." or ".."
// components), names its place without a symbolic link on the way: no component of it below
// lFolder, the last included, is a link. A component that does not exist ends the walk (what
// would be made there is no link). lFolder itself is not looked at.
bool ZulNoLinkBelow(const QString &lFolder, const QString &lPath);

// Writes lBytes as the whole of lPath, a file in lFolder or a folder below it (named as
// ZulNoLinkBelow takes it), and never through a symbolic link, whatever changes on the way
// meanwhile: each folder below lFolder is opened without following a link, the bytes go to a
// file made new beside the name and that file is renamed onto the name, so a link there is
// replaced, never followed. A name that is a link or no plain file, and a folder on the way
// that is a link or missing, are refused. A file replaced keeps its permissions; a new one
// gets those the umask leaves. False with the reason in lError when nothing was written.
bool ZulWriteFileBelow(const QString &lFolder, const QString &lPath, const QByteArray &lBytes, QString &lError);
