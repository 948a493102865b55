// TZulSecretMask: what the logs, the command answers and the settings text may show of the
// secrets they carry. Passwords sent to the command language, the values of secret settings
// and the passwords inside database link texts and web addresses are replaced by one mask.
#pragma once

#include <QString>
#include <QStringList>

class TZulSecretMask
{
public:
    TZulSecretMask() = delete;

    // The text that stands for a secret: "*****".
    static const QString &Mask();

    // A setting that holds a secret: its name, in any case, contains "pass", "token" or
    // "secret", or ends with "key" (the gate channel's installation key).
    static bool IsSecretKey(const QString &lKey);
    // The value of setting lKey as it may be shown: a secret setting's value masked unless it
    // is empty; any other value with the passwords of a database link text or of a web
    // address in it masked.
    static QString SettingValue(const QString &lKey, const QString &lValue);
    // The settings file's lines as one text, each line followed by CR LF, every key line's
    // value shown as SettingValue shows it.
    static QString SettingsText(const QStringList &lLines);
    // A log text of one or more lines with its secrets masked wherever they stand in a line:
    // the argument of PASSWORD and PASSWORDZUL (with or without the leading "#"), the value
    // of SET of a secret setting, the value of a secret setting written as name=value, and
    // the passwords of database link texts and web addresses. A secret runs to the end of its
    // line or to a line break logged as "^13^" or "^10^"; a ")" at the end stays when the line
    // opened a "(" before the secret.
    static QString LogText(const QString &lText);
};
