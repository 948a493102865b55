// The form cache: a built window's controls written to a file ("compiled32/NAME.cache"
// beside the definition) and read back instead of building the window again. The file is
// JSON of our own: the digest of the definition text it was written from; one record per
// control made for an item (its kind, name, parent, geometry, visibility, the properties
// definitions can set and what the kinds' settings set beyond them, where it differs from a new
// control's), parents before children; and the default value and caption each item took. A
// file serves only the definition text it was written from, whatever the times of the files. Menus, the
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
#include <optional>
#include <vector>

class QFileInfo;
class QStandardItem;
class QWidget;
class TZulItemReadings;
class TZulSharedLines;
struct TZulFormInfo;

namespace TZulFormCache {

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

// The default value and caption an item took from its definition when its window was built
// (through the text variables and the translation, and its kind's settings), by item name.
struct TItemTexts
{
    QString Default;
    QString Caption;
};
using TItemTextsByName = QHash<QString, TItemTexts>;

// What the windows read from one state of a cache file share.
struct TShared
{
    std::shared_ptr<TListRows> ListRows;
    std::shared_ptr<TZulItemReadings> ItemReadings;
    std::shared_ptr<const TItemTextsByName> ItemTexts;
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

// Writes lForm's controls and its items' texts, built from lDefinition, to lCacheFile through a
// file beside it renamed over it, so the old file or the whole new one is there, never a part
// (its folder is not made). Throws ZulError "Component is not assigned" without a window, and
// when the folder is missing or the file cannot be written.
void Save(const QString &lCacheFile, QWidget *lForm, const TZulFormInfo &lDefinition, const TItemTextsByName &lItems);

// When lCacheFile exists and was written from lDefinition's text as it stands: frees every
// control of lForm and makes the controls of the file in their place. Nothing otherwise, also
// for a file that cannot be read (cut short, empty, not a cache, or naming a control kind that
// is not known): that is logged once a read, and the window is then built from its definition.
std::optional<TLoaded> Load(const QFileInfo &lCacheFile, QWidget *lForm, const TZulFormInfo &lDefinition);
} // namespace TZulFormCache
