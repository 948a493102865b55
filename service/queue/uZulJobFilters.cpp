#include "service/queue/uZulJobFilters.h"

#include "core/ZulError.h"
#include "framework/ZulFiles.h"
#include "framework/script/ZulPascal.h"
#include "script/ZulScriptContext.h"
#include "service/queue/uZulJobSink.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace {

// The engine's bounds for a filter: a job is at most ZulMaxJobBytes, so no text of a
// filter needs to grow far beyond it. The frame stack keeps the engine's size.
TScriptLimits filterLimits()
{
    TScriptLimits limits;
    limits.maxDepth = 256;
    limits.maxStringLength = 4 * ZulMaxJobBytes;
    limits.maxArrayLength = 1 << 20;
    return limits;
}

// The function a filter of lType is asked for.
QString functionFor(const QString &lType)
{
    if (lType == u"xml")
        return QStringLiteral("fOnConvert");
    if (lType == u"file")
        return QStringLiteral("fOnParseFile");
    return QStringLiteral("fOnFolder");
}

int64_t timeLimitMs(const QString &lSeconds)
{
    bool ok = false;
    const double seconds = lSeconds.trimmed().toDouble(&ok);
    return ok && seconds > 0 ? int64_t(seconds * 1000) : TZulJobFilters::DefaultTimeLimitMs;
}

QString filterText(const TZulJobFilter &lFilter)
{
    return QStringLiteral("Filtr %1 (%2)").arg(lFilter.Name, QFileInfo(lFilter.Script).fileName());
}

} // namespace

QList<TZulJobFilter> TZulJobFilters::Declared(TZulFiles &lRegistry)
{
    QList<TZulJobFilter> out;
    TZulList<TZulFilterInfo> &filters = lRegistry.Filters();
    for (int32_t i = 0; i < filters.Count(); ++i) {
        const TZulFilterInfo *info = filters[i];
        if (!info || !info->E)
            continue;
        const QString src = info->E->getAttrS(QStringLiteral("src"));
        if (src.isEmpty())
            continue;
        const QString folder = QFileInfo(info->FileName).absolutePath();
        out.append({info->Name, info->E->getAttrS(QStringLiteral("type")), QDir(folder).absoluteFilePath(src),
                    timeLimitMs(info->E->getAttrS(QStringLiteral("timeout")))});
    }
    return out;
}

bool TZulJobFilters::Run(const QList<TZulJobFilter> &lFilters, const QString &lType,
                         const std::vector<TScriptValue> &lArgs, QString &lCode) const
{
    lCode.clear();
    const QString function = functionFor(lType);
    for (const TZulJobFilter &filter : lFilters) {
        if (filter.Type != lType)
            continue;
        QString answer;
        if (!runOne(filter, function, lArgs, answer))
            continue;
        if (answer != u"@false")
            lCode = answer;
        return true;
    }
    return false;
}

// One filter in an interpreter of its own, freed before the next one runs.
bool TZulJobFilters::runOne(const TZulJobFilter &lFilter, const QString &lFunction,
                            const std::vector<TScriptValue> &lArgs, QString &lAnswer) const
{
    if (!QFileInfo(lFilter.Script).isFile())
        throw ZulError(filterText(lFilter) + QStringLiteral(": nie odnaleziono pliku skryptu."));
    QElapsedTimer clock;
    bool late = false;
    const unsigned stops = TScriptContext::stopCount();
    TZulPascal pascal(nullptr, nullptr, fDB, fApp);
    pascal.setRaiseError(true);
    pascal.setLimits(filterLimits());
    pascal.setStopCheck([&] { return late = clock.hasExpired(lFilter.TimeLimitMs); });
    clock.start();
    TZulRoutineAnswer result = TZulRoutineAnswer::NotFound();
    try {
        if (!pascal.LoadFromFile(lFilter.Script, QString()) || !pascal.CompileAndRun(true))
            throw ZulError(QStringLiteral("nie uruchomiono skryptu."));
        result = pascal.RunFunctionIfExists(lFunction, lArgs);
    } catch (const ZulError &e) {
        if (TScriptContext::stopCount() != stops)
            throw ZulJobPostponed(filterText(lFilter) + QStringLiteral(" zatrzymany: program kończy pracę."));
        if (late)
            throw ZulError(filterText(lFilter) + QStringLiteral(" przekroczył limit czasu %1 s.")
                                                     .arg(double(lFilter.TimeLimitMs) / 1000.0));
        throw ZulError(filterText(lFilter) + QStringLiteral(": ") + e.message());
    }
    return ZulScriptAnswer(result, lAnswer) && !lAnswer.isEmpty();
}
