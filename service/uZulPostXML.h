// ZulPostXML: posts one form field to an address for scripts (Main.PostXML) and answers the
// reply's text, or "#ERROR:" and the reason. It waits for the answer on the calling thread.
#pragma once

#include <QString>

// The address as it may be logged: scheme, host, port and path, without user, password,
// query or fragment, which may carry credentials.
QString ZulLoggableURL(const QString &lURL);

// Posts a multipart form with the single field lField = lValue (UTF-8, 8 bit) to lURL on the
// framework's web client (HTTP or HTTPS, certificates checked, redirects followed, no proxy,
// "Accept" "text/html, */*", "User-Agent" "zulPrinter", cookies kept for the request, its
// time-outs and answer cap). Answers the reply's body; on any failure (no connection, an
// error status, a time-out, an answer too large) "#ERROR:" followed by the reason.
QString ZulPostXML(const QString &lURL, const QString &lField, const QString &lValue);
