// The amounts of a receipt, the same on both ends of the wire: a table of receipts (mark-ups,
// a line with a percentage and an amount, discounts of the whole receipt at halves, an other
// payment named "@" with an amount, a discount above its line) printed through the job path
// and through the command language, on a Posnet test printer that keeps every frame and on the
// service's own Posnet emulator, which checks the close against its own sums and prints the
// receipt on its paper roll.
#include "service/uZulPrinter.h"

#include "database/ZulDatabases.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "service/queue/uZulPrinterTables.h"
#include "emulators/ZulFiscalEmulator.h"
#include "tests/peers/PosnetPeer.h"
#include "tests/service/ZulServiceTestTree.h"

#include <gtest/gtest.h>

namespace {

struct Receipt
{
    const char *What = nullptr;
    const char *Job = nullptr;          // the `receipt` element
    QStringList Commands{};             // the lines after RECEIPT
    QStringList Wire{};                 // the frames of the document after "trinit", both paths alike
    const char *Sum = nullptr;          // the sum on the emulator's roll; null when the receipt is refused
    const char *JobError = nullptr;     // the refused document's reason
    const char *CommandError = nullptr; // the refused line's answer
    QStringList CommandWire{};          // the refused document's frames on the command path
};

const Receipt kReceipts[] = {
    {.What = "a mark-up by amount adds to the sum",
     .Job = "<receipt card=\"11.00\"><item name=\"A\" price=\"10\" vat=\"A\" discount=\"2\" discountname=\"Narzut\" "
            "discountvalue=\"1\"/></receipt>",
     .Commands = {"ITEM#A#10#1#A##szt.##2#Narzut#0#1.00", "COMMIT#0#0#11.00"},
     .Wire = {"trline\tnaA\tvt0\tpr1000\til1\tjmszt.\top\trd0\trnNarzut\trw100\t",
              "trpayment\tty2\twa1100\tnaPlatnicza\tre0\t", "trend\tto1100\tfp1100\tre0\tfe1\t"},
     .Sum = "11,00"},
    {.What = "a mark-up by percentage adds to the sum",
     .Job = "<receipt card=\"11.00\"><item name=\"A\" price=\"10\" vat=\"A\" discount=\"2\" discountname=\"Narzut\" "
            "discountvalueproc=\"10\"/></receipt>",
     .Commands = {"ITEM#A#10#1#A##szt.##2#Narzut#10#0", "COMMIT#0#0#11.00"},
     .Wire = {"trline\tnaA\tvt0\tpr1000\til1\tjmszt.\top\trd0\trnNarzut\trp1000\t",
              "trpayment\tty2\twa1100\tnaPlatnicza\tre0\t", "trend\tto1100\tfp1100\tre0\tfe1\t"},
     .Sum = "11,00"},
    {.What = "a line with a percentage and an amount carries the percentage alone",
     .Job = "<receipt cash=\"9\"><item name=\"A\" price=\"10\" vat=\"A\" discount=\"1\" discountname=\"Rabat\" "
            "discountvalueproc=\"10\" discountvalue=\"3\"/></receipt>",
     .Commands = {"ITEM#A#10#1#A##szt.##1#Rabat#10#3", "COMMIT#0#9"},
     .Wire = {"trline\tnaA\tvt0\tpr1000\til1\tjmszt.\top\trd1\trnRabat\trp1000\t", "trpayment\tty0\twa900\tre0\t",
              "trend\tto900\tfp900\tre0\tfe1\t"},
     .Sum = "9,00"},
    // A percentage off the whole receipt is rounded once, on its amount, halves up.
    {.What = "10 % off 0.15",
     .Job = "<receipt discountname=\"R\" discounttype=\"0\" discountvalue=\"10\"><item name=\"A\" price=\"0.15\" "
            "vat=\"A\"/></receipt>",
     .Commands = {"ITEM#A#0.15#1#A", "COMMIT#0#0#0#1##0##R#0#10"},
     .Wire = {"trline\tnaA\tvt0\tpr15\til1\tjmszt.\top\t", "trdiscntbill\tnaR\trd1\trp1000\t",
              "trpayment\tty0\twa13\tre0\t", "trend\tto13\tfp13\tre0\tfe1\t"},
     .Sum = "0,13"},
    {.What = "10 % off 0.25",
     .Job = "<receipt discountname=\"R\" discounttype=\"0\" discountvalue=\"10\"><item name=\"A\" price=\"0.25\" "
            "vat=\"A\"/></receipt>",
     .Commands = {"ITEM#A#0.25#1#A", "COMMIT#0#0#0#1##0##R#0#10"},
     .Wire = {"trline\tnaA\tvt0\tpr25\til1\tjmszt.\top\t", "trdiscntbill\tnaR\trd1\trp1000\t",
              "trpayment\tty0\twa22\tre0\t", "trend\tto22\tfp22\tre0\tfe1\t"},
     .Sum = "0,22"},
    {.What = "10 % off 0.35",
     .Job = "<receipt discountname=\"R\" discounttype=\"0\" discountvalue=\"10\"><item name=\"A\" price=\"0.35\" "
            "vat=\"A\"/></receipt>",
     .Commands = {"ITEM#A#0.35#1#A", "COMMIT#0#0#0#1##0##R#0#10"},
     .Wire = {"trline\tnaA\tvt0\tpr35\til1\tjmszt.\top\t", "trdiscntbill\tnaR\trd1\trp1000\t",
              "trpayment\tty0\twa31\tre0\t", "trend\tto31\tfp31\tre0\tfe1\t"},
     .Sum = "0,31"},
    {.What = "10 % off 0.05",
     .Job = "<receipt discountname=\"R\" discounttype=\"0\" discountvalue=\"10\"><item name=\"A\" price=\"0.05\" "
            "vat=\"A\"/></receipt>",
     .Commands = {"ITEM#A#0.05#1#A", "COMMIT#0#0#0#1##0##R#0#10"},
     .Wire = {"trline\tnaA\tvt0\tpr5\til1\tjmszt.\top\t", "trdiscntbill\tnaR\trd1\trp1000\t",
              "trpayment\tty0\twa4\tre0\t", "trend\tto4\tfp4\tre0\tfe1\t"},
     .Sum = "0,04"},
    {.What = "12.5 % off 1000.05",
     .Job = "<receipt discountname=\"R\" discounttype=\"0\" discountvalue=\"12.5\"><item name=\"A\" "
            "price=\"1000.05\" vat=\"A\"/></receipt>",
     .Commands = {"ITEM#A#1000.05#1#A", "COMMIT#0#0#0#1##0##R#0#12.5"},
     .Wire = {"trline\tnaA\tvt0\tpr100005\til1\tjmszt.\top\t", "trdiscntbill\tnaR\trd1\trp1250\t",
              "trpayment\tty0\twa87504\tre0\t", "trend\tto87504\tfp87504\tre0\tfe1\t"},
     .Sum = "875,04"},
    // Refused before anything of the receipt goes out.
    {.What = "an other payment named \"@\" with an amount",
     .Job = "<receipt cash=\"2\" card=\"5\" other=\"5.20\" othername=\"@\"><item name=\"A\" price=\"12.20\" "
            "vat=\"A\"/></receipt>",
     .Commands = {"ITEM#A#12.20#1#A", "COMMIT#0#2#5#1##5.20#@"},
     .JobError = "Inna płatność 5.20 o nazwie \"@\", która oznacza brak innej płatności (receipt 1)",
     .CommandError =
         "+ERR#Inna płatność 5.20 o nazwie \"@\", która oznacza brak innej płatności (polecenie COMMIT)",
     .CommandWire = {"trinit\t", "trline\tnaA\tvt0\tpr1220\til1\tjmszt.\top\t", "trcancel\t"}},
    {.What = "a discount above its line",
     .Job = "<receipt><item name=\"A\" price=\"10\" vat=\"A\" discountvalue=\"12\"/></receipt>",
     .Commands = {"ITEM#A#10#1#A#######12", "COMMIT#0"},
     .JobError = "Rabat 12.00 przekracza wartość pozycji 10.00 (receipt 1, item 1)",
     .CommandError = "+ERR#Rabat 12.00 przekracza wartość pozycji 10.00 (pozycja \"A\")",
     .CommandWire = {"trinit\t", "trcancel\t"}},
};

enum class TEnd
{
    Peer,      // the Posnet test printer: every frame kept
    Emulator,  // the program's own emulator: the close checked against its sums
};

class ReceiptAmounts : public zultest::ServiceTest, public ::testing::WithParamInterface<TEnd>
{
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        if (GetParam() == TEnd::Peer) {
            ASSERT_TRUE(fPeer.startTcp());
            fService = &startOn(printerAt(fPeer.port()));
        } else {
            // The service's own emulator, at a port the system chooses; then the printer on it.
            const QByteArray emulator = "[Settings]\r\nEmulator=1\r\nEmulatorPort=0\r\n";
            fService = &startOn(emulator);
            ASSERT_NE(fService->Emulator(), nullptr);
            const uint16_t port = fService->Emulator()->ListeningPort();
            ASSERT_NE(port, 0);
            fTree.writeConfig(emulator + printerAt(port));
            ASSERT_TRUE(fService->InitPrinters());
            ASSERT_EQ(fService->Emulator()->ListeningPort(), port);
        }
        fSession.setPrinter(fService->Printer());
    }

    static QByteArray printerAt(uint16_t lPort)
    {
        return "[FiscalPrinter1]\r\nName=posnet\r\nProtocol=posnet\r\nIP=127.0.0.1\r\nIPPort=" +
               QByteArray::number(lPort) + "\r\nDefault=1\r\n";
    }

    // The job of one receipt through the intake, the file pool and the document pool; its
    // document's row.
    QMap<QString, QString> printJob(const QByteArray &lReceipt)
    {
        const QString file = fTree.path(QStringLiteral("in/job%1.xml").arg(++fJobs));
        fTree.write(QStringLiteral("in/job%1.xml").arg(fJobs), "<root><receipts>" + lReceipt + "</receipts></root>");
        QString error;
        const int32_t job = fService->ParseFile(file, file, false, ZulJobSource::Folder, error, 0, QString());
        EXPECT_GT(job, 0) << qPrintable(error);
        EXPECT_TRUE(fService->RunFiscalPool(job));
        static_cast<void>(fService->RunPool(0, false));
        return lastDocument();
    }
    // The receipt's lines through the command language, up to the first refused; the answers.
    QStringList printCommands(const QStringList &lLines)
    {
        QStringList answers;
        for (const QString &line : QStringList{QStringLiteral("RECEIPT#")} + lLines) {
            if (fService->RunCmd(fSession, answers, line))
                break;
        }
        return answers;
    }
    QMap<QString, QString> lastDocument() const
    {
        const std::vector<QMap<QString, QString>> rows = documentRows(*fService);
        return rows.empty() ? QMap<QString, QString>() : rows.back();
    }
    // The document frames the test printer took since the last call.
    QStringList takeWire()
    {
        QStringList frames;
        for (const QString &frame : fPeer.journal())
            if (frame.startsWith(QStringLiteral("tr")))
                frames.append(frame);
        fPeer.clearJournal();
        return frames;
    }
    // Whether the emulator's paper roll, since the last call, shows lSum as a receipt's sum.
    bool rollShowsSum(const char *lSum)
    {
        const QString roll = fTree.read(fTree.logFile("logsEmu-"));
        const QStringList printed = roll.mid(fRollSeen).split(QLatin1Char('\n'));
        fRollSeen = roll.size();
        const QString sum = QLatin1Char(' ') + QString::fromUtf8(lSum) + QLatin1Char('|');
        for (const QString &line : printed)
            if (line.contains(QStringLiteral("|SUMA PLN ")) && line.trimmed().endsWith(sum))
                return true;
        return false;
    }

    // What both paths of one receipt left: the document's outcome and the wire or the roll.
    void expectPrinted(const Receipt &lReceipt, const QMap<QString, QString> &lDocument, const char *lPath)
    {
        SCOPED_TRACE(lPath);
        EXPECT_EQ(lDocument.value(QStringLiteral("pstatus")), QString::number(ZulDocumentStatus::Done))
            << qPrintable(lDocument.value(QStringLiteral("perrorstr")));
        if (GetParam() == TEnd::Peer) {
            EXPECT_EQ(takeWire(), QStringList{QStringLiteral("trinit\t")} + lReceipt.Wire);
        } else {
            EXPECT_TRUE(rollShowsSum(lReceipt.Sum)) << qPrintable(fTree.read(fTree.logFile("logsEmu-")).right(800));
        }
    }

    PosnetPeer fPeer;
    qsizetype fRollSeen = 0;
    TQamFiscalPrinter *fService = nullptr;
    TZulCommandSession fSession{4, nullptr};
    int fJobs = 0;
};

TEST_P(ReceiptAmounts, BothPathsSendTheAmountsTheDocumentCountsOrRefuseThemBeforeThePrinterIsAsked)
{
    for (const Receipt &receipt : kReceipts) {
        SCOPED_TRACE(receipt.What);
        ASSERT_TRUE(fService->Printer()->AutoConnect());
        takeWire();
        rollShowsSum("");

        const QMap<QString, QString> job = printJob(receipt.Job);
        if (receipt.JobError) {
            EXPECT_EQ(job.value(QStringLiteral("pstatus")), QString::number(ZulDocumentStatus::Failed));
            EXPECT_EQ(job.value(QStringLiteral("perrorstr")), QString::fromUtf8(receipt.JobError));
            if (GetParam() == TEnd::Peer) {
                EXPECT_EQ(takeWire(), QStringList());
            }
        } else {
            expectPrinted(receipt, job, "job");
        }

        const size_t documents = documentRows(*fService).size();
        const QStringList answers = printCommands(receipt.Commands);
        if (receipt.CommandError) {
            EXPECT_EQ(answers.value(answers.size() - 1), QString::fromUtf8(receipt.CommandError));
            EXPECT_EQ(documentRows(*fService).size(), documents);
            if (GetParam() == TEnd::Peer) {
                EXPECT_EQ(takeWire(), receipt.CommandWire);
            }
        } else {
            EXPECT_EQ(answers.value(answers.size() - 1), QStringLiteral("+OK")) << qPrintable(answers.join('|'));
            expectPrinted(receipt, lastDocument(), "commands");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, ReceiptAmounts, ::testing::Values(TEnd::Peer, TEnd::Emulator),
                         [](const ::testing::TestParamInfo<TEnd> &lInfo) {
                             return lInfo.param == TEnd::Peer ? std::string("PosnetPeer") : std::string("Emulator");
                         });

} // namespace
