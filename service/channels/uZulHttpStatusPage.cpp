#include "service/channels/uZulHttpStatusPage.h"

#include "core/ZulUtils.h"

#include <QFileInfo>

namespace {

// The page a program without "server.html" answers; %1 is the name and version, %2 the date
// and time, %3 the plain HTTP port. Everything it needs is in it: a shop's browser loads no
// script from elsewhere, and the page works without the internet.
const QStringList &builtInPage()
{
    static const QStringList page = {
        QStringLiteral("<!DOCTYPE html>"),
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<meta charset=\"utf-8\">"),
        QStringLiteral("<title>%1</title>"),
        QStringLiteral("<style>* { font-family: arial; font-size: 12px; }</style>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body>"),
        QStringLiteral("<h1>%1</h1>"),
        QStringLiteral(" <p>Date: %2</p>"),
        QStringLiteral("<ul><li><a href=\"#\" id=\"stankasy\">Stan kasy</a></li></ul>"),
        QStringLiteral("<script>"),
        QStringLiteral("function isZulError(json) {"),
        QStringLiteral("  var answer = JSON.parse(json);"),
        QStringLiteral("  alert(answer.result);"),
        QStringLiteral("  return String(answer.result).indexOf(\"+ERR#\") === 0;"),
        QStringLiteral("}"),
        QStringLiteral("document.getElementById(\"stankasy\").onclick = function () {"),
        QStringLiteral("  var request = new XMLHttpRequest();"),
        QStringLiteral("  request.open(\"POST\", \"http://127.0.0.1:%3/\");"),
        QStringLiteral("  request.setRequestHeader(\"Content-Type\", \"application/x-www-form-urlencoded\");"),
        QStringLiteral("  request.onload = function () {"),
        QStringLiteral("    if (request.status < 200 || request.status > 299)"),
        QStringLiteral("      alert(\"Sorry, there was a problem!\");"),
        QStringLiteral("    else if (!isZulError(request.responseText))"),
        QStringLiteral("      alert(request.responseText);"),
        QStringLiteral("  };"),
        QStringLiteral("  request.onerror = function () { alert(\"Sorry, there was a problem!\"); };"),
        QStringLiteral("  request.send(\"cmd=\" + encodeURIComponent(\"#cashreport\"));"),
        QStringLiteral("  return false;"),
        QStringLiteral("};"),
        QStringLiteral("</script>"),
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
    };
    return page;
}

// Whether lLine may hold a place-holder: a "{" followed by a letter. The page's script has
// many lines with braces of its own, and a search for every field in every line is most of
// the time the page takes.
bool mayHoldField(const QString &lLine)
{
    for (qsizetype at = lLine.indexOf(QLatin1Char('{')); at >= 0 && at + 1 < lLine.size();
         at = lLine.indexOf(QLatin1Char('{'), at + 1)) {
        if (lLine.at(at + 1).isLetter())
            return true;
    }
    return false;
}

QString dateTimeText(const QDateTime &lNow)
{
    return lNow.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

QStringList ZulHttpStatusPage(const QString &lTemplateFile, const TZulHttpStatusPageFacts &lFacts)
{
    QStringList page;
    if (QFileInfo(lTemplateFile).isFile()) {
        TZulUtils::LoadLinesFromFile(lTemplateFile, page);
    } else {
        const QString title = lFacts.AppName + QStringLiteral(" v") + lFacts.AppVersion;
        for (const QString &line : builtInPage())
            page.append(!line.contains(QLatin1Char('%'))        ? line
                        : line.contains(QLatin1String("%3")) ? line.arg(lFacts.PlainPort)
                        : line.contains(QLatin1String("%2")) ? line.arg(dateTimeText(lFacts.Now))
                        : line.contains(QLatin1String("%1")) ? line.arg(title)
                                                             : line);
    }
    const QString protocol = lFacts.LocalPort == lFacts.PlainPort ? QStringLiteral("http://") : QStringLiteral("https://");
    const std::pair<QString, QString> fields[] = {
        {QStringLiteral("{appname}"), lFacts.AppName},
        {QStringLiteral("{appversion}"), lFacts.AppVersion},
        {QStringLiteral("{datetime}"), dateTimeText(lFacts.Now)},
        {QStringLiteral("{port}"), QString::number(lFacts.LocalPort)},
        {QStringLiteral("{protocol}"), protocol},
        {QStringLiteral("{url}"), protocol + lFacts.Host},
    };
    for (QString &line : page) {
        if (!mayHoldField(line))
            continue;
        for (const auto &[field, value] : fields)
            line.replace(field, value, Qt::CaseInsensitive);
    }
    return page;
}

bool TZulHttpStatusPageFacts::SamePage(const TZulHttpStatusPageFacts &lOther) const
{
    return AppName == lOther.AppName && AppVersion == lOther.AppVersion &&
           Now.toSecsSinceEpoch() == lOther.Now.toSecsSinceEpoch() && LocalPort == lOther.LocalPort &&
           PlainPort == lOther.PlainPort && Host == lOther.Host;
}

const QStringList &TZulHttpStatusPage::Lines(const TZulHttpStatusPageFacts &lFacts)
{
    if (!fMade || !lFacts.SamePage(fFacts)) {
        fLines = ZulHttpStatusPage(fTemplateFile, lFacts);
        fFacts = lFacts;
        fMade = true;
    }
    return fLines;
}
