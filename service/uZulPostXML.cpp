#include "service/uZulPostXML.h"

#include "framework/ZulWebClient.h"

#include <QUrl>

QString ZulLoggableURL(const QString &lURL)
{
    return QUrl(lURL).adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

QString ZulPostXML(const QString &lURL, const QString &lField, const QString &lValue)
{
    TZulWebSettings settings;
    settings.KeepCookies = true;
    settings.FailOnErrorStatus = true;
    TZulWebClient client(settings);
    TZulWebForm form;
    form.addText(lField, lValue);
    const TZulWebAnswer answer = client.Post(lURL, form);
    return answer.Ok ? answer.Text() : QStringLiteral("#ERROR:") + answer.Error;
}
