// The form cache: a built window's controls written to a file ("compiled32/NAME.cache"
// beside the definition) and read back instead of building the window again. The file is
// JSON of our own: one record per control made for an item (its kind, name, parent, geometry,
// visibility and the properties definitions can set), parents before children. Menus, the
// tray icon and the controls made only with their item (a grid, a page control) are not
// kept: their items make them again from the definition. A file is decoded once per state
// (its size and times), its properties named and converted then, so reading it back sets
// them without a lookup. With a file's state it also keeps the lines that the default texts
// of the windows' choice lists make, which a window read from the cache shares until a list's
// lines are first needed, and what the windows' items read from their definition elements,
// read once.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QFileInfo;
class QStandardItem;
class QWidget;
class TZulItemReadings;
class TZulSharedLines;

namespace TZulFormCache {
// The cache file exists and is not older than the definition file, so it was written from
// the definition as it stands.
[[nodiscard]] bool IsFresh(const QFileInfo &lCacheFile, const QString &lDefinitionFile);
// Writes lForm's controls to lCacheFile (its folder is not made). Throws ZulError "Component
// is not assigned" without a window, and when the file cannot be written.
void Save(const QString &lCacheFile, QWidget *lForm);

// The lines of list texts ("$$value:caption|..." or "@@lines"), each made once and shared by
// every list filled from that text. Main thread, as the windows it fills.
class TListRows
{
public:
    // The lines kept for lText (lMake makes their rows the first time).
    std::shared_ptr<const TZulSharedLines> Rows(const QString &lText, const std::function<QList<QStandardItem *>()> &lMake);

private:
    QHash<QString, std::shared_ptr<const TZulSharedLines>> fRows;
};

// What the windows read from one state of a cache file share.
struct TShared
{
    std::shared_ptr<TListRows> ListRows;
    std::shared_ptr<TZulItemReadings> ItemReadings;
};

// A control made from a cache file, with the name it was given.
struct TNamedControl
{
    QString Name;
    QWidget *Control;
};

// What a window read from a cache file gets: what the windows read from the file's present
// state share, and the named controls made, in the order a walk from the window finds them.
struct TLoaded
{
    TShared Shared;
    std::vector<TNamedControl> Controls;
};

// Frees every control of lForm and makes the controls of lCacheFile in their place. Throws
// ZulError for a file that cannot be read or holds a control kind that is not known.
TLoaded Load(const QFileInfo &lCacheFile, QWidget *lForm);
} // namespace TZulFormCache
