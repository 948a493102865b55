// TZulJobFilters: the filter scripts the module definitions declare for jobs. Each filter
// runs in a fresh interpreter on the calling thread (no window, the service database, the
// application object as Main), bounded in time and by the engine's limits, and answers
// the job's converted text, or that nothing is to be taken.
//     TZulJobFilters filters(db, app);
//     QString text;
//     if (filters.Run(declared, "xml", {fileName, content}, text)) ... // text: the job
#pragma once

#include "script/ZulScriptValue.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

class TQamDatabase;
class TZulBaseApp;
class TZulFiles;

// One declared filter: the element's "type" and "src" (relative to the folder of the file
// that declared it) and its time bound, the element's "timeout" in seconds (fractions
// allowed) or DefaultTimeLimitMs.
struct TZulJobFilter
{
    QString Name;
    QString Type;
    QString Script;  // full name of the script file
    int64_t TimeLimitMs = 0;
};

class TZulJobFilters
{
public:
    static constexpr int64_t DefaultTimeLimitMs = 30000;

    TZulJobFilters(TQamDatabase *lDB, TZulBaseApp *lApp) : fDB(lDB), fApp(lApp) {}

    // The filters lRegistry declares, in its order, with a script ("src" not empty).
    static QList<TZulJobFilter> Declared(TZulFiles &lRegistry);

    // Runs the filters of lType ("xml", "file", "folder") in order: each loads its script,
    // runs its main code and then its function for the type (fOnConvert, fOnParseFile,
    // fOnFolder) with lArgs, when the script has it. The first that answers ends the run:
    // true, with lCode the answer, or empty for "@false". A filter that gives no answer
    // (no such function, an empty text or no value) lets the next one try; false with lCode
    // empty when none answers. Raises ZulError naming the filter and its script when one
    // cannot be loaded or compiled, raises, runs longer than its bound or holds more memory
    // than the engine allows, so the job is refused with that reason and never passed on
    // unconverted; ZulJobPostponed when the program's end stopped the filter.
    bool Run(const QList<TZulJobFilter> &lFilters, const QString &lType, const std::vector<TScriptValue> &lArgs,
             QString &lCode) const;

private:
    bool runOne(const TZulJobFilter &lFilter, const QString &lFunction, const std::vector<TScriptValue> &lArgs,
                QString &lAnswer) const;

    TQamDatabase *fDB;
    TZulBaseApp *fApp;
};
