// TZulFileDialog: the file-open or file-save dialog an interpreter offers its scripts
// (OpenDialog, SaveDialog). It keeps what a script sets (a filter written the Windows
// way, "Tekst|*.txt;*.csv|Wszystkie pliki|*.*", the starting folder, the title, the
// default extension and the file name) and shows the program's own file dialog over
// the active window when the script calls Execute. Scripts see it as the class
// TZulFileDialog, an interpreter's two as the objects OpenDialog and SaveDialog.
#pragma once

#include "core/ZulClasses.h"
#include "script/ZulScriptHost.h"

#include <QString>
#include <QStringList>

class TZulFileDialog : public TObject
{
public:
    enum class TKind { Open, Save };

    explicit TZulFileDialog(TKind lKind);

    TKind Kind() const { return fKind; }
    const QString &FileName() const { return fFileName; }
    void setFileName(const QString &lFileName) { fFileName = lFileName; }
    const QString &Filter() const { return fFilter; }
    void setFilter(const QString &lFilter) { fFilter = lFilter; }
    const QString &InitialDir() const { return fInitialDir; }
    void setInitialDir(const QString &lDir) { fInitialDir = lDir; }
    const QString &Title() const { return fTitle; }
    void setTitle(const QString &lTitle) { fTitle = lTitle; }
    const QString &DefaultExt() const { return fDefaultExt; }
    void setDefaultExt(const QString &lExt) { fDefaultExt = lExt; }

    // Shows the dialog and waits for it; true with FileName set when a file was chosen.
    // The open dialog takes only an existing file; the save dialog asks before
    // overwriting one. False at once where no window can be shown (no widget
    // application, or not its thread).
    [[nodiscard]] bool Execute();

    // The name filters of a Windows-style filter: "Tekst|*.txt;*.csv" -> "Tekst (*.txt *.csv)".
    static QStringList NameFilters(const QString &lFilter);

private:
    TKind fKind;
    QString fFileName;
    QString fFilter = QStringLiteral("Wszystkie pliki|*.*");
    QString fInitialDir;
    QString fTitle;
    QString fDefaultExt;
};

// Binds the file dialog's members (FileName, Filter, InitialDir, Title, DefaultExt, Execute)
// to a class whose instances are TZulFileDialogs handed over as TObject.
void ZulBindFileDialogClass(TScriptClass &lClass);
// The dialog class and the two dialog objects of one interpreter.
std::shared_ptr<TScriptLibrary> ZulPascalDialogsLibrary(TZulFileDialog &lOpenDialog, TZulFileDialog &lSaveDialog);
