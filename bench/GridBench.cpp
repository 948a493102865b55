// A data grid over a SQLite table of 10 000 rows, offscreen: one page of 110 rows loaded
// and every cell shown once, with a script callback per cell (fOnDisplayCellData_) and the
// same page without callbacks.
#include "bench/ZulBenchWidgets.h"
#include "database/ZulDatabases.h"
#include "framework/ZulApp.h"
#include "framework/ZulFiles.h"
#include "framework/forms/ZulForms.h"
#include "framework/forms/ZulFormsGrid.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const char kGrid[] = R"(<grid name="g" table="towary" width="600" height="400"><query orderby="id"/>)"
                     R"(<field name="nazwa"/><field name="ilosc" type="int"/><field name="cena" mtype="price"/>)"
                     R"(<field name="opis"/></grid>)";

// A started application base object whose registry holds the two windows, and the table.
class Program
{
public:
    Program()
    {
        QDir().mkpath(fDir.filePath(QStringLiteral("bin/modules/b/compiled32")));
        write("bin/program.xml", "<root><program><title>Bench</title><version>1.0</version></program></root>");
        const QByteArray callback = "<script><![CDATA[\nfunction fOnDisplayCellData_g(Grid: TObject; Col, Row: "
                                    "integer; Text: string): string; begin Result := Text + '.'; end;\n]]></script>";
        write("bin/modules/b/b.xml", "<module name=\"b\"><forms><form name=\"plain\">" + QByteArray(kGrid) +
                                         "</form><form name=\"callbacks\">" + callback + kGrid +
                                         "</form></forms></module>");
        qputenv("XDG_DATA_HOME", QFile::encodeName(fDir.filePath(QStringLiteral("xdg"))));
        db = TQamDatabase::CreateSQLite(fDir.filePath(QStringLiteral("grid.db")), QString());
        db->ExecSQLInline(QStringLiteral("create table towary (id integer primary key autoincrement, nazwa varchar(80), "
                                         "ilosc int, cena double, opis varchar(200))"));
        db->BeginTransaction();
        for (int i = 1; i <= 10000; ++i)
            db->ExecSQL(QStringLiteral("insert into towary (nazwa, ilosc, cena, opis) values ('Towar %1', %1, %1.5, "
                                       "'Opis|towaru %1')")
                            .arg(i));
        db->Commit();
        app = std::make_unique<TZulApp>(TZulAppClass(), fDir.filePath(QStringLiteral("bin/zulprinter")), QStringList());
    }

    TZulGrid *grid(const char *lName)
    {
        TZulFormInfo *info = app->Preloader()->Forms().find(QString::fromLatin1(lName));
        QWidget *form = app->CreateOrReuseForm(nullptr, info, false, db.get(), nullptr, nullptr, 0, nullptr, false,
                                               QString());
        TZulFormCreator *creator = app->FindFormCreator(form);
        return creator ? dynamic_cast<TZulGrid *>(creator->FindFieldControl(QStringLiteral("g"))) : nullptr;
    }

    std::unique_ptr<TQamDatabase> db;
    std::unique_ptr<TZulApp> app;

private:
    void write(const char *lName, const QByteArray &lText)
    {
        QFile out(fDir.filePath(QString::fromLatin1(lName)));
        out.open(QIODevice::WriteOnly);
        out.write(lText);
    }
    QTemporaryDir fDir;
};

Program *gProgram = nullptr;

// The first page reloaded and every cell shown, as a first paint does.
void showPage(benchmark::State &state, const char *lForm)
{
    TZulGrid *grid = gProgram->grid(lForm);
    if (!grid || grid->RowCount() != 111) {
        state.SkipWithError("the grid did not load its first page");
        return;
    }
    for (auto _ : state) {
        grid->Refresh();
        for (int row = 1; row < grid->RowCount(); ++row)
            for (int col = 0; col < grid->ColCount(); ++col)
                benchmark::DoNotOptimize(grid->DisplayText(col, row));
    }
    // The first name as shown: with the callbacks it ends in ".", so the figures are of a page that ran them.
    state.SetLabel(grid->DisplayText(1, 1).toStdString());
}

void BM_GridPageWithoutCallbacks(benchmark::State &state)
{
    showPage(state, "b.plain");
}
BENCHMARK(BM_GridPageWithoutCallbacks)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GridPageWithACallbackPerCell(benchmark::State &state)
{
    showPage(state, "b.callbacks");
}
BENCHMARK(BM_GridPageWithACallbackPerCell)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return ZulBenchWidgetsMain(argc, argv, [] {
        Program program;
        gProgram = &program;
        benchmark::RunSpecifiedBenchmarks();
        gProgram = nullptr;
    });
}
