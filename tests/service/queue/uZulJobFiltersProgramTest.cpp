// Job filter scripts in the running program: a module beside the program declares filters
// that change a receipt on its way to a Posnet test printer, turn a text file into a
// receipt, take nothing, or loop until their time bound refuses the job.
#include "tests/service/ZulRunningService.h"

#include <gtest/gtest.h>

namespace {

using zultest::Row;
using zultest::RunningService;
using zultest::posnetOn;
using zultest::printedReceipts;
using zultest::receipt;

const QByteArray kFilters =
    "<module name=\"sklep\"><filters>"
    "<filter name=\"nazwy\" type=\"xml\" src=\"nazwy.pas\" timeout=\"0.5\"/>"
    "<filter name=\"teksty\" type=\"folder\" src=\"teksty.pas\"/>"
    "<filter name=\"paragon\" type=\"file\" src=\"paragon.pas\"/>"
    "</filters></module>";

// "Chleb" becomes "Bułka"; "Pomiń" is not taken; "Pętla" never ends.
const QByteArray kNames =
    "function fOnConvert(lFile, lText: string): string;\n"
    "begin\n"
    "  if Pos('Pomiń', lText) > 0 then Result := '@false'\n"
    "  else begin\n"
    "    while Pos('Pętla', lText) > 0 do ;\n"
    "    Result := StringReplace(lText, 'Chleb', 'Bułka', [rfReplaceAll]);\n"
    "  end;\n"
    "end;";

// Every ".txt" file of the watched folder is a job too; a "zly.txt" makes the filter fail.
const QByteArray kTexts =
    "function fOnFolder(lFolder: string): string;\n"
    "var L: TStringList;\n"
    "begin L := TStringList.Create; TZulUtils.DirectoryList(lFolder, '*.txt', L); Result := L.Text; L.Free;\n"
    "if Pos('zly.txt', Result) > 0 then raise Exception.Create('zły katalog'); end;";

// A ".txt" file holds one item's name.
const QByteArray kReceipt =
    "function fOnParseFile(lFile, lOrg, lPrinter: string): string;\n"
    "begin Result := '<root><receipts><receipt id=\"T1\"><item name=\"' + Trim(TZulUtils.LoadTextFromFile(lFile))"
    " + '\" price=\"2.50\" quantity=\"1\" vat=\"A\"/></receipt></receipts></root>'; end;";

TEST(JobFiltersProgram, FilterScriptsChangeTakeOrRefuseJobsOnTheirWayToThePrinter)
{
    PosnetPeer peer;
    ASSERT_TRUE(peer.startTcp());
    RunningService service(posnetOn(peer));
    const zultest::ServiceTree &tree = service.tree();
    tree.write(QStringLiteral("bin/modules/sklep/filtry.xml"), kFilters);
    tree.write(QStringLiteral("bin/modules/sklep/nazwy.pas"), kNames);
    tree.write(QStringLiteral("bin/modules/sklep/teksty.pas"), kTexts);
    tree.write(QStringLiteral("bin/modules/sklep/paragon.pas"), kReceipt);
    service.start();

    service.drop("a.xml", receipt("F1", "Chleb"));
    service.drop("b.txt", "Kawa ziarnista\r\n");
    ASSERT_TRUE(service.waitUntil([&] { return service.settled("F1") && service.settled("T1"); }))
        << qPrintable(service.mainLog());
    EXPECT_EQ(service.document("F1")["pstatus"], "2");
    EXPECT_EQ(service.document("T1")["pstatus"], "2");

    service.drop("c.xml", receipt("F2", "Pomiń"));
    service.drop("d.xml", receipt("F3", "Pętla"));
    ASSERT_TRUE(service.waitUntil([&] {
        return service.count("SELECT count(*) FROM zul_data WHERE pfilename LIKE '%d.xml' AND pstatus=3") == 1 &&
               service.mainLog().contains(QStringLiteral("c.xml"));
    })) << qPrintable(service.mainLog());
    const std::vector<Row> refused = service.rows("SELECT * FROM zul_data WHERE pfilename LIKE '%d.xml'");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0]["perrorcode"], "-5");
    EXPECT_EQ(refused[0]["perrorstr"], "Filtr sklep.nazwy (nazwy.pas) przekroczył limit czasu 0.5 s.");
    EXPECT_EQ(service.count("SELECT count(*) FROM zul_data WHERE pfilename LIKE '%c.xml'"), 0);

    // A failing folder filter adds no names; the channel goes on with its receipt documents.
    service.drop("zly.txt", "Nie do wydruku\r\n");
    service.drop("e.xml", receipt("F4", "Chleb"));
    ASSERT_TRUE(service.waitUntil([&] { return service.settled("F4"); })) << qPrintable(service.mainLog());
    EXPECT_TRUE(service.mainLog().contains(QStringLiteral("Filtr sklep.teksty (teksty.pas): CodeRunError:")))
        << qPrintable(service.mainLog());
    service.stop();

    const std::map<QString, int> printed = printedReceipts(peer);
    EXPECT_EQ(printed, (std::map<QString, int>{{QStringLiteral("Bułka"), 2}, {QStringLiteral("Kawa ziarnista"), 1}}));
}

} // namespace

namespace {

// "Czas" takes 1500 steps of 40 MB each: too few steps for the step count alone to reach a
// poll, so only the bytes each step makes bring the time bound's check in time, and far
// more work than a second on any machine; what it keeps stays below the memory bound.
const QByteArray kSlow =
    "function fOnConvert(lFile, lText: string): string;\n"
    "var i: integer; s: string;\n"
    "begin\n"
    "  Result := '';\n"
    "  if Pos('Czas', lText) > 0 then begin\n"
    "    for i := 1 to 1500 do s := StringOfChar('x', 20000000);\n"
    "    Result := lText;\n"
    "  end;\n"
    "end;";

// "Pamięć" would keep 40 texts of 20 MB; anything else passes.
const QByteArray kGreedy =
    "function fOnConvert(lFile, lText: string): string;\n"
    "var i: integer; Kept: array of string;\n"
    "begin\n"
    "  if Pos('Pamięć', lText) > 0 then\n"
    "    for i := 1 to 40 do begin SetLength(Kept, i); Kept[i - 1] := StringOfChar('x', 10000000); end;\n"
    "  Result := lText;\n"
    "end;";

// A refused job's row.
Row refusedRow(const RunningService &lService, const char *lFile)
{
    const std::vector<Row> rows =
        lService.rows(QStringLiteral("SELECT * FROM zul_data WHERE pfilename LIKE '%%1' AND pstatus=3").arg(QLatin1String(lFile)));
    return rows.empty() ? Row() : rows.front();
}

} // namespace

// A filter of few but costly steps is refused at its time bound instead of running to its
// end; one that holds too much memory ends with "Out of memory" under a time bound no
// machine meets first; the channel goes on with the next job.
TEST(JobFiltersProgram, CostlyFiltersAreRefusedAtTheirBoundsAndTheNextJobGoesOn)
{
    PosnetPeer peer;
    ASSERT_TRUE(peer.startTcp());
    RunningService service(posnetOn(peer));
    service.tree().write(QStringLiteral("bin/modules/sklep/filtry.xml"),
                         "<module name=\"sklep\"><filters>"
                         "<filter name=\"wolny\" type=\"xml\" src=\"wolny.pas\" timeout=\"1\"/>"
                         "<filter name=\"chciwy\" type=\"xml\" src=\"chciwy.pas\" timeout=\"3600\"/>"
                         "</filters></module>");
    service.tree().write(QStringLiteral("bin/modules/sklep/wolny.pas"), kSlow);
    service.tree().write(QStringLiteral("bin/modules/sklep/chciwy.pas"), kGreedy);
    service.start();

    service.drop("czas.xml", receipt("C1", "Czas"));
    ASSERT_TRUE(service.waitUntil([&] { return !refusedRow(service, "czas.xml").isEmpty() || service.settled("C1"); }))
        << qPrintable(service.mainLog());
    EXPECT_EQ(refusedRow(service, "czas.xml")["perrorstr"], "Filtr sklep.wolny (wolny.pas) przekroczył limit czasu 1 s.");

    service.drop("pamiec.xml", receipt("M1", "Pamięć"));
    ASSERT_TRUE(service.waitUntil([&] { return !refusedRow(service, "pamiec.xml").isEmpty() || service.settled("M1"); }))
        << qPrintable(service.mainLog());
    const Row memory = refusedRow(service, "pamiec.xml");
    EXPECT_EQ(memory["perrorcode"], "-5");
    EXPECT_TRUE(memory["perrorstr"].startsWith(QStringLiteral("Filtr sklep.chciwy (chciwy.pas): CodeRunError:\r\nOut of memory at line")))
        << qPrintable(memory["perrorstr"]);

    service.drop("chleb.xml", receipt("P1", "Chleb"));
    ASSERT_TRUE(service.waitUntil([&] { return service.settled("P1"); })) << qPrintable(service.mainLog());
    service.stop();
    EXPECT_EQ(printedReceipts(peer), (std::map<QString, int>{{QStringLiteral("Chleb"), 1}}));
}

// The program asked to end while a filter runs stops the filter and ends cleanly; the job is
// neither stored nor refused but left where it was found, for the next run.
TEST(JobFiltersProgram, EndingTheProgramWhileAFilterRunsStopsItAndLeavesTheJob)
{
    PosnetPeer peer;
    ASSERT_TRUE(peer.startTcp());
    RunningService service(posnetOn(peer));
    const QString started = service.tree().path(QStringLiteral("started.txt"));
    service.tree().write(QStringLiteral("bin/modules/sklep/filtry.xml"),
                         "<module name=\"sklep\"><filters><filter name=\"petla\" type=\"xml\" src=\"petla.pas\" "
                         "timeout=\"600\"/></filters></module>");
    service.tree().write(QStringLiteral("bin/modules/sklep/petla.pas"),
                         "function fOnConvert(lFile, lText: string): string;\n"
                         "begin TZulUtils.SaveTextToUTF8File('x', '" + started.toUtf8() + "'); while True do ; end;");
    service.start();
    service.drop("petla.xml", receipt("L1", "Pętla"));
    ASSERT_TRUE(service.waitUntil([&] { return QFileInfo::exists(started); })) << qPrintable(service.mainLog());

    service.stop(); // SIGTERM: exits 0 within the wait, with nothing on the error output about a crash
    EXPECT_TRUE(QFileInfo::exists(service.jobsFolder() + QStringLiteral("petla.xml")));
    EXPECT_EQ(service.count(QStringLiteral("SELECT count(*) FROM zul_data")), 0);
    EXPECT_TRUE(service.mainLog().contains(QStringLiteral("Filtr sklep.petla (petla.pas) zatrzymany: program kończy pracę.")))
        << qPrintable(service.mainLog());
}
