// The form cache: a built window's controls written to a file ("compiled32/NAME.cache"
// beside the definition) and read back instead of building the window again. The file is
// JSON of our own: one record per control made for an item (its kind, name, parent, geometry,
// visibility and the properties definitions can set), parents before children. Menus, the
// tray icon and the controls made only with their item (a grid, a page control) are not
// kept: their items make them again from the definition. A file is decoded once per text,
// its properties named and converted then, so reading it back sets them without a lookup.
#pragma once

#include <QString>

class QWidget;

namespace TZulFormCache {
// The cache file exists and is not older than the definition file, so it was written from
// the definition as it stands.
[[nodiscard]] bool IsFresh(const QString &lCacheFile, const QString &lDefinitionFile);
// Writes lForm's controls to lCacheFile (its folder is not made). Throws ZulError "Component
// is not assigned" without a window, and when the file cannot be written.
void Save(const QString &lCacheFile, QWidget *lForm);
// Frees every control of lForm and makes the controls of lCacheFile in their place. Throws
// ZulError for a file that cannot be read or holds a control kind that is not known.
void Load(const QString &lCacheFile, QWidget *lForm);
} // namespace TZulFormCache
