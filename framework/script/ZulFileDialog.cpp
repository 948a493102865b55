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

namespace {

TZulFileDialog &dialog(void *lSelf)
{
    return *static_cast<TZulFileDialog *>(static_cast<TObject *>(lSelf));
}

} // namespace

void ZulBindFileDialogClass(TScriptClass &c)
{
    using Getter = const QString &(TZulFileDialog::*)() const;
    using Setter = void (TZulFileDialog::*)(const QString &);
    const std::pair<const char *, std::pair<Getter, Setter>> texts[] = {
        {"FileName", {&TZulFileDialog::FileName, &TZulFileDialog::setFileName}},
        {"Filter", {&TZulFileDialog::Filter, &TZulFileDialog::setFilter}},
        {"InitialDir", {&TZulFileDialog::InitialDir, &TZulFileDialog::setInitialDir}},
        {"Title", {&TZulFileDialog::Title, &TZulFileDialog::setTitle}},
        {"DefaultExt", {&TZulFileDialog::DefaultExt, &TZulFileDialog::setDefaultExt}},
    };
    for (const auto &[name, access] : texts) {
        const auto [get, set] = access;
        c.property(
            QString::fromLatin1(name), 0, [get](void *p, TScriptArgs &) { return TScriptValue((dialog(p).*get)()); },
            [set](void *p, TScriptArgs &, const TScriptValue &v) { (dialog(p).*set)(v.toString()); });
    }
    c.method(QStringLiteral("Execute"), {0, 0}, [](void *p, TScriptArgs &) { return TScriptValue(dialog(p).Execute()); });
}

std::shared_ptr<TScriptLibrary> ZulPascalDialogsLibrary(TZulFileDialog &lOpenDialog, TZulFileDialog &lSaveDialog)
{
    auto lib = std::make_shared<TScriptLibrary>();
    TScriptClass &dialogClass = lib->addClass(QStringLiteral("TZulFileDialog"));
    ZulBindFileDialogClass(dialogClass);
    auto object = [&dialogClass](TZulFileDialog &lDialog) {
        return TScriptValue::object(static_cast<void *>(static_cast<TObject *>(&lDialog)), &dialogClass);
    };
    lib->setObject(QStringLiteral("OpenDialog"), object(lOpenDialog));
    lib->setObject(QStringLiteral("SaveDialog"), object(lSaveDialog));
    return lib;
}
