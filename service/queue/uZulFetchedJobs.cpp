#include "service/queue/uZulFetchedJobs.h"

#include "core/ZulError.h"

#include <QDir>
#include <QTemporaryFile>

#include <utility>

TZulFetchedJobs::TZulFetchedJobs(IZulJobSink &lSink, QString lImportFolder, QString lPrefix)
    : fSink(lSink), fImportFolder(std::move(lImportFolder)), fPrefix(std::move(lPrefix))
{
}

int32_t TZulFetchedJobs::HandOn(const QByteArray &lContent, const QString &lExtension, TZulJobFile lJob,
                                QString &lError) const
{
    if (!QDir().mkpath(fImportFolder))
        throw ZulError(QStringLiteral("Nie utworzono folderu: ") + fImportFolder);
    // Made exclusively under a name no other file has; removed when this function ends.
    QTemporaryFile file(fImportFolder + fPrefix + QStringLiteral("XXXXXX") + lExtension);
    if (!file.open())
        throw ZulError(QStringLiteral("Nie utworzono pliku w folderze: ") + fImportFolder);
    if (file.write(lContent) != lContent.size() || !file.flush())
        throw ZulError(QStringLiteral("Nie zapisano pliku: ") + file.fileName());
    file.close();
    lJob.FileName = file.fileName();
    if (lJob.FoundAs.isEmpty())
        lJob.FoundAs = file.fileName();
    const int32_t id = fSink.TakeJob(lJob, lError);
    fSink.SyncToDisk();
    return id;
}
