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
};

// The page's lines; lTemplateFile is read when it exists.
QStringList ZulHttpStatusPage(const QString &lTemplateFile, const TZulHttpStatusPageFacts &lFacts);
