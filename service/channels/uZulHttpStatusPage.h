// The HTTP command server's status page, answered to a request without a command: the
// program folder's "server.html" when there is one, else a built-in page with the program's
// name and a link that asks for the cash state. Place-holders in either are filled in.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

struct TZulHttpStatusPageFacts
{
    QString AppName;       // {appname}
    QString AppVersion;    // {appversion}
    QDateTime Now;         // {datetime}
    uint16_t LocalPort;    // {port}: the port the request came to
    uint16_t PlainPort;    // the plain HTTP port: {protocol} is "http://" on it, else "https://"
    QString Host;          // the request's Host field, for {url}

    // The same page: equal facts, the time to the second.
    bool SamePage(const TZulHttpStatusPageFacts &lOther) const;
};

// The page's lines; lTemplateFile is read when it exists.
QStringList ZulHttpStatusPage(const QString &lTemplateFile, const TZulHttpStatusPageFacts &lFacts);

// The page of the last request kept: a browser's reloads and a monitor's polls within the
// same second get it without the template file being looked for and the page filled in again.
// A change of the template file shows from the next second on.
class TZulHttpStatusPage
{
public:
    explicit TZulHttpStatusPage(QString lTemplateFile) : fTemplateFile(std::move(lTemplateFile)) {}

    const QStringList &Lines(const TZulHttpStatusPageFacts &lFacts);

private:
    QString fTemplateFile;
    bool fMade = false;
    TZulHttpStatusPageFacts fFacts;
    QStringList fLines;
};
