// The classic and online Posnet models.
#include "devices/fiscal/posnet/ZulPosnetModel.h"

const TZulPosnetModel &TZulPosnetModel::Classic()
{
    static const TZulPosnetModel model{TZulPosnetErrorTable::Posnet, false, false, false, false, false, false, true,
                                       false};
    return model;
}

const TZulPosnetModel &TZulPosnetModel::Online()
{
    static const TZulPosnetModel model{TZulPosnetErrorTable::PosnetOnline, true, true, true, true, true, true, false,
                                       true};
    return model;
}

QString TZulPosnetModel::serialOpenedLine(const QString &lCom) const
{
    return detailedConnectLog ? QStringLiteral("Connected.") : QStringLiteral("Connect:") + lCom;
}

QString TZulPosnetModel::versionWarning(const QString &lVersion) const
{
    // A printer of the other generation is served, but the log says so.
    if (onlineName && !lVersion.contains(QStringLiteral("online"), Qt::CaseInsensitive))
        return QString::fromUtf8("  OSTRZEŻENIE: Czy to na pewno drukarka ONLINE??");
    if (!onlineName && lVersion.indexOf(QStringLiteral("online"), 1, Qt::CaseInsensitive) >= 1)
        return QString::fromUtf8("  OSTRZEŻENIE: Czy to nie jest drukarka ONLINE??");
    return {};
}
