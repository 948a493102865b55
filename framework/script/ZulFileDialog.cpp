#include "framework/script/ZulFileDialog.h"
#include "platform/ZulMainThread.h"

#include <QApplication>
#include <QFileDialog>

TZulFileDialog::TZulFileDialog(TKind lKind) : fKind(lKind)
{
}

QStringList TZulFileDialog::NameFilters(const QString &lFilter)
{
    QStringList filters;
    const QStringList parts = lFilter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &p : patterns)
            p = p.trimmed();
        filters << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), patterns.join(QLatin1Char(' ')));
    }
    return filters;
}

bool TZulFileDialog::Execute()
{
    if (!ZulOnWidgetThread())
        return false;
    // The program's own dialog, the same on every desktop and under any platform plugin.
    QFileDialog dialog(QApplication::activeWindow(), fTitle);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(fKind == TKind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(fKind == TKind::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filters = NameFilters(fFilter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!fDefaultExt.isEmpty())
        dialog.setDefaultSuffix(fDefaultExt.startsWith(QLatin1Char('.')) ? fDefaultExt.mid(1) : fDefaultExt);
    if (!fInitialDir.isEmpty())
        dialog.setDirectory(fInitialDir);
    if (!fFileName.isEmpty())
        dialog.selectFile(fFileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fFileName = dialog.selectedFiles().constFirst();
    return true;
}
