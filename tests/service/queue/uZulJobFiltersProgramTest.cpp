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
