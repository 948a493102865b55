// Whether a path reaches its place through a symbolic link, asked of the file system itself
// (lstat on each component), not of the path's text.
#pragma once

#include <QString>

// Whether lPath, an absolute path inside lFolder ("/" separated, without "." or ".."
// components), names its place without a symbolic link on the way: no component of it below
// lFolder, the last included, is a link. A component that does not exist ends the walk (what
// would be made there is no link). lFolder itself is not looked at.
bool ZulNoLinkBelow(const QString &lFolder, const QString &lPath);
