// The per-user registry on a QSettings INI file.
#include "platform/ZulRegistry.h"

#include <QSettings>

namespace {

// "Software\Qamsoft\zulPrinter\" as "Software/Qamsoft/zulPrinter".
QString groupPath(const QString &key)
{
    QString path = key;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('/'));
}

} // namespace

ZulRegistry::ZulRegistry()
    : fSettings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("zulPrinter"), QStringLiteral("registry")))
{
}

ZulRegistry::ZulRegistry(const QString &lFileName)
    : fSettings(std::make_unique<QSettings>(lFileName, QSettings::IniFormat))
{
}

ZulRegistry::~ZulRegistry() = default;

bool ZulRegistry::OpenKey(const QString &lKey, bool lCanCreate)
{
    const QString key = groupPath(lKey);
    if (!lCanCreate && !key.isEmpty()) {
        fSettings->beginGroup(key);
        const bool exists = !fSettings->allKeys().isEmpty();
        fSettings->endGroup();
        if (!exists)
            return false;
    }
    fKey = key;
    return true;
}

void ZulRegistry::CloseKey()
{
    fKey.clear();
}

bool ZulRegistry::ValueExists(const QString &lName) const
{
    return fSettings->contains(valuePath(lName));
}

QVariant ZulRegistry::ReadValue(const QString &lName) const
{
    return fSettings->value(valuePath(lName));
}

void ZulRegistry::WriteValue(const QString &lName, const QVariant &lValue)
{
    fSettings->setValue(valuePath(lName), lValue);
}

bool ZulRegistry::Flush()
{
    fSettings->sync();
    return fSettings->status() == QSettings::NoError;
}

QString ZulRegistry::valuePath(const QString &lName) const
{
    return fKey.isEmpty() ? lName : fKey + QLatin1Char('/') + lName;
}
