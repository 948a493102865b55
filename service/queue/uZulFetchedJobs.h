// TZulFetchedJobs, the one way a channel hands a document it fetched (from a polled address,
// the gate, the shop, an FTP server, an HTTP request) to the job queue: the document goes into
// a file of its own in the import folder, the sink takes it, and the job is on the disk before
// the channel tells its peer it has it. The file goes in any case.
//
//   const TZulFetchedJobs jobs(sink, importFolder);
//   const int32_t id = jobs.HandOn(answer, QStringLiteral(".xml"), {.Source = ZulJobSource::XmlUrl}, error);
#pragma once

#include "service/queue/uZulJobSink.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class TZulFetchedJobs
{
public:
    // lSink outlives this object; lImportFolder ends with the separator and is made when
    // missing. lPrefix begins the names of the files written there.
    TZulFetchedJobs(IZulJobSink &lSink, QString lImportFolder, QString lPrefix = QStringLiteral("import"));

    const QString &ImportFolder() const { return fImportFolder; }

    // Writes lContent to a new file in the import folder, the prefix, six characters no other
    // file there has, and lExtension (".in" tells a command script from a document). The sink
    // takes it as lJob, with that file as FileName (and as FoundAs when lJob has none), and
    // the jobs stored so far are on the disk before this returns. The file goes whatever
    // happens. Answers the sink's answer (below 0 a refused job, lError says why); raises
    // ZulError when the file cannot be written, and what the sink raises.
    [[nodiscard]] int32_t HandOn(const QByteArray &lContent, const QString &lExtension, TZulJobFile lJob,
                                 QString &lError) const;

private:
    IZulJobSink &fSink;
    QString fImportFolder;
    QString fPrefix;
};
