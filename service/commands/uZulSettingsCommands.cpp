// The settings file's commands: its name, its text, one value read or written, and the
// reload that applies the file. Each reads the file afresh, as the service does; the
// secrets in it never leave through an answer.
#include "service/commands/uZulCommandCall.h"

#include "core/ZulError.h"
#include "core/ZulIniFiles.h"
#include "service/uZulSecretMask.h"

namespace {

const QString kNoValue = QStringLiteral("-NO-VALUE-");

// lArguments padded with "-NO-VALUE-" to lCount.
QStringList padded(QStringList lArguments, qsizetype lCount)
{
    while (lArguments.size() < lCount)
        lArguments.append(kNoValue);
    return lArguments;
}

// The value of lKey in lSection as an answer may show it: lDefault when the key is missing,
// a stored value with its secrets masked.
QString shownValue(const TIniFile &lIni, const QString &lSection, const QString &lKey, const QString &lDefault)
{
    // A key that is missing answers each default unchanged; a stored value answers both.
    const QString stored = lIni.ReadString(lSection, lKey, QStringLiteral("0"));
    if (stored != lIni.ReadString(lSection, lKey, QStringLiteral("1")))
        return lDefault;
    return TZulSecretMask::SettingValue(lKey, stored);
}

// The path alone: the file's text is CONFIG's.
bool cmdConfigFile(TZulCommandCall &lCall)
{
    lCall.Ok(lCall.Host.SettingsFile());
    return false;
}

bool cmdConfig(TZulCommandCall &lCall)
{
    const QString file = lCall.Host.SettingsFile();
    const TIniFile ini(file, QString(), true);
    lCall.Ok(file + QStringLiteral("\r\n") + TZulSecretMask::SettingsText(ini.Text()));
    return false;
}

// GET#section#key[#default]
bool cmdGet(TZulCommandCall &lCall)
{
    if (lCall.Line.Arguments.size() < 2) {
        lCall.ParameterError();
        return false;
    }
    const QStringList a = padded(lCall.Line.Arguments, 5);
    const TIniFile ini(lCall.Host.SettingsFile(), QString(), true);
    lCall.Ok(shownValue(ini, a.at(0), a.at(1), a.at(2)));
    return false;
}

// SET#section#key#value: the file is written before the answer, so "+OK" means the file
// holds the value; the running service takes it up at the next reload.
bool cmdSet(TZulCommandCall &lCall)
{
    const QStringList &a = lCall.Line.Arguments;
    if (a.size() < 3) {
        lCall.ParameterError();
        return false;
    }
    const QString file = lCall.Host.SettingsFile();
    TIniFile ini(file, QString(), true);
    // A file the store could not read is never written, so that its contents are kept.
    if (ini.ReadFailed() || ini.IncorectPassword()) {
        lCall.ErrorText(QStringLiteral("Cannot write %1: the file cannot be read").arg(file));
        return false;
    }
    ini.setRaiseSaveFail(true);
    try {
        ini.WriteString(a.at(0), a.at(1), a.at(2));
        ini.SaveFile();
    } catch (const ZulError &error) {
        lCall.ErrorText(error.message());
        return false;
    }
    lCall.Ok(shownValue(ini, a.at(0), a.at(1), kNoValue));
    return false;
}

bool cmdReloadConfig(TZulCommandCall &lCall)
{
    const QString flag = lCall.Line.ArgumentText.toLower();
    lCall.Host.ReloadSettings(flag == QLatin1String("1") || flag == QLatin1String("tak") ||
                              flag == QLatin1String("yes"));
    lCall.Ok();
    return false;
}

constexpr TZulCommandGuard kGuard = TZulCommandGuard::PermissionAndPrinter;

const TZulCommandEntry kCommands[] = {
    {"CONFIGFILE", kGuard, &cmdConfigFile, "the settings file's path"},
    {"CONFIG", kGuard, &cmdConfig, "the settings file's path and text, its secrets masked"},
    {"GET", kGuard, &cmdGet, "a setting's value: section, key, default"},
    {"SET", kGuard, &cmdSet, "writes a setting: section, key, value"},
    {"RELOADCONFIG", kGuard, &cmdReloadConfig, "reads the settings again; 1, tak or yes sets the printers up anew"},
};

} // namespace

std::span<const TZulCommandEntry> ZulSettingsCommands()
{
    return kCommands;
}
