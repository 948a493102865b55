// The document pool when the link to the printer is cut while a receipt prints, on Posnet,
// Novitus XML and Thermal test printers that count the receipts they close: a close that
// reached the printer is stored printed and never closed twice, one that did not is stored
// failed, and one the printer's count cannot settle at once waits for the printer. A flooded
// answer to the close counts as lost, a line below a receipt the printer closed never fails
// it, and a printer silent on its count holds the queue for one query.
#include "service/uZulPrinter.h"

#include "database/ZulDatabases.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "service/commands/uZulCommandSession.h"
#include "service/queue/uZulPrinterTables.h"
#include "tests/peers/NovitusPeer.h"
#include "tests/peers/PosnetPeer.h"
#include "tests/peers/ThermalPeer.h"
#include "tests/service/ZulServiceTestTree.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

using zultest::ServiceTest;
using Row = QMap<QString, QString>;

// A test printer behind a link the test cuts.
class CutPrinter
{
public:
    virtual ~CutPrinter() = default;
    // The settings section of the printer.
    virtual QByteArray config() const = 0;
    // The next receipt's close reaches the printer, which prints it; then the link is cut before
    // any answer.
    virtual void cutAfterClose() = 0;
    // The next receipt's first line reaches the printer; then the link is cut.
    virtual void cutAfterFirstLine() = 0;
    // The first line printed below the next receipt, after its close, reaches the printer;
    // then the link is cut.
    virtual void cutAfterFirstLineBelow() { ADD_FAILURE() << "no lines below the close"; }
    // The printer refuses the first line printed below the next receipt.
    virtual void refuseFirstLineBelow() { ADD_FAILURE() << "no lines below the close"; }
    // The printer does the next receipt's close and floods its answer to it.
    virtual void floodCloseAnswer() = 0;
    // The cancels the printer received after a receipt's close.
    virtual int32_t cancelsAfterClose() const = 0;
    // The receipts the printer printed.
    virtual int32_t receipts() const = 0;
    // The receipt closes the printer received.
    virtual int32_t closes() const = 0;
};

QByteArray section(const char *lProtocol, uint16_t lPort)
{
    return QByteArray("[FiscalPrinter1]\r\nName=kasa\r\nProtocol=") + lProtocol + "\r\nIP=127.0.0.1\r\nIPPort=" +
           QByteArray::number(lPort) + "\r\n";
}

PosnetPeer::Rule posnetRule(PosnetPeer::Answer lAnswer, int32_t lCode = 0)
{
    PosnetPeer::Rule rule;
    rule.answer = lAnswer;
    rule.errorCode = lCode;
    rule.times = 1;
    return rule;
}

class CutPosnet final : public CutPrinter
{
public:
    CutPosnet()
    {
        EXPECT_TRUE(fPeer.startTcp());
        fPeer.countReceipts(100);
    }
    QByteArray config() const override { return section("posnet", fPeer.port()); }
    void cutAfterClose() override { fPeer.setRule("trend", posnetRule(PosnetPeer::Answer::Close)); }
    void cutAfterFirstLine() override { fPeer.setRule("trline", posnetRule(PosnetPeer::Answer::Close)); }
    void cutAfterFirstLineBelow() override { fPeer.setRule("trftrln", posnetRule(PosnetPeer::Answer::Close)); }
    void refuseFirstLineBelow() override { fPeer.setRule("trftrln", posnetRule(PosnetPeer::Answer::Error, 5)); }
    void floodCloseAnswer() override { fPeer.setRule("trend", posnetRule(PosnetPeer::Answer::Flood)); }
    int32_t receipts() const override { return fPeer.receipts() - 100; }
    int32_t closes() const override
    {
        return static_cast<int32_t>(fPeer.journal().filter(QRegularExpression("^trend\t")).size());
    }
    int32_t cancelsAfterClose() const override
    {
        const QStringList journal = fPeer.journal();
        const qsizetype close = journal.indexOf(QRegularExpression("^trend\t"));
        return close < 0 ? 0 : static_cast<int32_t>(journal.mid(close).filter(QRegularExpression("^trcancel")).size());
    }
    PosnetPeer fPeer;
};

class CutNovitus final : public CutPrinter
{
public:
    CutNovitus() { EXPECT_TRUE(fPeer.startTcp()); }
    QByteArray config() const override { return section("novitus (xml)", fPeer.port()); }
    // The rules name elements: the close is the first "paragon" after a line.
    void cutAfterClose() override
    {
        fPeer.setOnPacket([this](const QString &lElement) {
            if (lElement != u"pozycja")
                return;
            fPeer.setRule("paragon", rule(NovitusPeer::Answer::DoneThenClose));
            fPeer.setOnPacket({});
        });
    }
    void cutAfterFirstLine() override { fPeer.setRule("pozycja", rule(NovitusPeer::Answer::DoneThenClose)); }
    void floodCloseAnswer() override
    {
        fPeer.setOnPacket([this](const QString &lElement) {
            if (lElement != u"pozycja")
                return;
            fPeer.setRule("paragon", rule(NovitusPeer::Answer::Flood));
            fPeer.setOnPacket({});
        });
    }
    int32_t cancelsAfterClose() const override
    {
        const QStringList commands = fPeer.commands();
        const qsizetype close = commands.indexOf(QRegularExpression("<paragon akcja=\"zamknij\""));
        return close < 0 ? 0
                         : static_cast<int32_t>(
                               commands.mid(close).filter(QRegularExpression("<paragon akcja=\"anuluj\"")).size());
    }
    int32_t receipts() const override { return fPeer.receiptCount() - 12; }
    int32_t closes() const override
    {
        return static_cast<int32_t>(fPeer.commands().filter(QStringLiteral("<paragon akcja=\"zamknij\"")).size());
    }

private:
    static NovitusPeer::Rule rule(NovitusPeer::Answer lAnswer)
    {
        NovitusPeer::Rule rule;
        rule.answer = lAnswer;
        rule.times = 1;
        return rule;
    }
    NovitusPeer fPeer;
};

class CutThermal final : public CutPrinter
{
public:
    CutThermal() { EXPECT_TRUE(fPeer.startTcp()); }
    QByteArray config() const override { return section("thermal", fPeer.port()); }
    void cutAfterClose() override { fPeer.setRule("$e", rule()); }
    void cutAfterFirstLine() override { fPeer.setRule("$l", rule()); }
    // The lines below the receipt and their end are "$z" frames, the lines first.
    void cutAfterFirstLineBelow() override { fPeer.setRule("$z", rule()); }
    void refuseFirstLineBelow() override { fPeer.setRule("$z", rule(ThermalPeer::Answer::Refuse)); }
    void floodCloseAnswer() override { fPeer.setRule("$e", rule(ThermalPeer::Answer::Flood)); }
    int32_t receipts() const override { return fPeer.receiptCount() - 12; }
    int32_t closes() const override
    {
        int32_t closes = 0;
        for (const ThermalPeer::Frame &frame : fPeer.frames())
            closes += isClose(frame) ? 1 : 0;
        return closes;
    }
    int32_t cancelsAfterClose() const override
    {
        int32_t cancels = 0;
        bool closed = false;
        for (const ThermalPeer::Frame &frame : fPeer.frames()) {
            closed = closed || isClose(frame);
            cancels += closed && frame.command == u"$e" && frame.parameters.startsWith(QLatin1Char('0')) ? 1 : 0;
        }
        return cancels;
    }

private:
    // "$x" and "$y" close a receipt, and so does "$e" unless its first parameter is 0.
    static bool isClose(const ThermalPeer::Frame &lFrame)
    {
        return lFrame.command == u"$x" || lFrame.command == u"$y" ||
               (lFrame.command == u"$e" && lFrame.parameters.startsWith(QLatin1Char('1')));
    }
    static ThermalPeer::Rule rule(ThermalPeer::Answer lAnswer = ThermalPeer::Answer::DoneThenClose)
    {
        ThermalPeer::Rule rule;
        rule.answer = lAnswer;
        rule.times = 1;
        return rule;
    }
    ThermalPeer fPeer;
};

struct Protocol
{
    const char *name;
    std::unique_ptr<CutPrinter> (*make)();
};

const Protocol kProtocols[] = {
    {"Posnet", [] { return std::unique_ptr<CutPrinter>(new CutPosnet); }},
    {"NovitusXML", [] { return std::unique_ptr<CutPrinter>(new CutNovitus); }},
    {"Thermal", [] { return std::unique_ptr<CutPrinter>(new CutThermal); }},
};

class PoolOnACutLink : public ServiceTest
{
protected:
    // One receipt stored through the intake and the file pool, lBelow after its items; its row id.
    int32_t queue(TQamFiscalPrinter &lService, const QByteArray &lName, const QByteArray &lBelow = {})
    {
        const QString name = QStringLiteral("in/doc%1.xml").arg(++fJobs);
        fTree.write(name, "<root><receipts><receipt id=\"" + lName + "\"><item name=\"Chleb\" price=\"4.50\" "
                          "vat=\"A\"/>" + lBelow + "</receipt></receipts></root>");
        QString error;
        const int32_t job = lService.ParseFile(fTree.path(name), fTree.path(name), false, ZulJobSource::Folder, error,
                                               0, {});
        EXPECT_GT(job, 0) << qPrintable(error);
        EXPECT_TRUE(lService.RunFiscalPool(job));
        return lService.Database()->GetValueI(QStringLiteral("SELECT max(id) FROM zul_receipts"), 0);
    }
    static Row row(TQamFiscalPrinter &lService, int32_t lID)
    {
        Row lower;
        const Row found = lService.Database()
                              ->GetValuesDict(QStringLiteral("SELECT * FROM zul_receipts WHERE id=%1").arg(lID))
                              .value_or(Row());
        for (auto it = found.begin(); it != found.end(); ++it)
            lower[it.key().toLower()] = it.value();
        return lower;
    }
    QString mainLog() const { return fTree.read(fTree.logFile("logsA-")); }

    int fJobs = 0;
};

class LostClose : public PoolOnACutLink, public ::testing::WithParamInterface<Protocol>
{
};

TEST_P(LostClose, AReceiptWhoseCloseReachedThePrinterIsStoredPrintedAndNotClosedTwice)
{
    const std::unique_ptr<CutPrinter> printer = GetParam().make();
    TQamFiscalPrinter &service = startOn(printer->config());
    const int32_t cut = queue(service, "L1");
    const int32_t next = queue(service, "L2");
    printer->cutAfterClose();
    ASSERT_TRUE(service.RunPool(0, false));

    const Row printed = row(service, cut);
    EXPECT_EQ(printed["pstatus"], QString::number(ZulDocumentStatus::Done)) << qPrintable(printed["perrorstr"]);
    EXPECT_EQ(printed["perrorcode"], "0");
    EXPECT_EQ(row(service, next)["pstatus"], QString::number(ZulDocumentStatus::Done));
    EXPECT_EQ(printer->receipts(), 2);
    EXPECT_EQ(printer->closes(), 2);
    EXPECT_TRUE(mainLog().contains(" *** Dokument " + QString::number(cut) + " (id: L1): brak odpowiedzi drukarki"))
        << qPrintable(mainLog());
    EXPECT_FALSE(service.DisablePool());
}

TEST_P(LostClose, AReceiptCutAfterItsFirstLineIsStoredNotPrintedAndTheNextOnePrints)
{
    const std::unique_ptr<CutPrinter> printer = GetParam().make();
    TQamFiscalPrinter &service = startOn(printer->config());
    const int32_t cut = queue(service, "L1");
    const int32_t next = queue(service, "L2");
    printer->cutAfterFirstLine();
    ASSERT_TRUE(service.RunPool(0, false));

    const Row failed = row(service, cut);
    EXPECT_EQ(failed["pstatus"], QString::number(ZulDocumentStatus::Failed));
    EXPECT_NE(failed["perrorcode"], "0");
    EXPECT_EQ(row(service, next)["pstatus"], QString::number(ZulDocumentStatus::Done));
    EXPECT_EQ(printer->receipts(), 1);
    EXPECT_EQ(printer->closes(), 1);
}

// The printer floods its answer to the close, which it did: an answer that cannot be read is
// one that was lost, and the count settles it.
TEST_P(LostClose, AReceiptWhoseCloseIsAnsweredByAFloodIsStoredPrintedAsTheCountSays)
{
    const std::unique_ptr<CutPrinter> printer = GetParam().make();
    TQamFiscalPrinter &service = startOn(printer->config());
    const int32_t flooded = queue(service, "F1");
    const int32_t next = queue(service, "F2");
    printer->floodCloseAnswer();
    ASSERT_TRUE(service.RunPool(0, false));

    const Row printed = row(service, flooded);
    EXPECT_EQ(printed["pstatus"], QString::number(ZulDocumentStatus::Done)) << qPrintable(printed["perrorstr"]);
    EXPECT_EQ(row(service, next)["pstatus"], QString::number(ZulDocumentStatus::Done));
    EXPECT_EQ(printer->receipts(), 2);
    EXPECT_EQ(printer->closes(), 2);
}

INSTANTIATE_TEST_SUITE_P(Printers, LostClose, ::testing::ValuesIn(kProtocols),
                         [](const ::testing::TestParamInfo<Protocol> &lInfo) { return std::string(lInfo.param.name); });

// ---- Lines below a receipt the printer closed ----------------------------------------------

// Posnet and Thermal close a receipt with lines below it first, and print the lines after the
// close; the printer has then counted the receipt.
class LinesBelow : public PoolOnACutLink, public ::testing::WithParamInterface<Protocol>
{
protected:
    // A receipt with a line below it, the fault set on its first such line: stored printed,
    // closed once, no cancel after the close, and the next receipt prints.
    void expectPrintedDespite(void (CutPrinter::*lFault)())
    {
        const std::unique_ptr<CutPrinter> printer = GetParam().make();
        TQamFiscalPrinter &service = startOn(printer->config());
        const int32_t below = queue(service, "B1", "<line caption=\"Dziękujemy!\"/>");
        const int32_t next = queue(service, "B2");
        (printer.get()->*lFault)();
        ASSERT_TRUE(service.RunPool(0, false));

        const Row printed = row(service, below);
        EXPECT_EQ(printed["pstatus"], QString::number(ZulDocumentStatus::Done)) << qPrintable(printed["perrorstr"]);
        EXPECT_EQ(printed["perrorcode"], "0");
        EXPECT_NE(printed["pridng"], "0");  // its numbers were read
        EXPECT_EQ(row(service, next)["pstatus"], QString::number(ZulDocumentStatus::Done));
        EXPECT_EQ(printer->receipts(), 2);
        EXPECT_EQ(printer->closes(), 2);
        EXPECT_EQ(printer->cancelsAfterClose(), 0);
        EXPECT_TRUE(mainLog().contains("LineAfterTransaction - FAIL")) << qPrintable(mainLog());
    }
};

TEST_P(LinesBelow, ALineBelowWhoseAnswerIsLostLeavesTheReceiptPrinted)
{
    expectPrintedDespite(&CutPrinter::cutAfterFirstLineBelow);
}

TEST_P(LinesBelow, ALineBelowThePrinterRefusesLeavesTheReceiptPrinted)
{
    expectPrintedDespite(&CutPrinter::refuseFirstLineBelow);
}

// A Novitus XML printer takes the lines below a receipt with its close: a close it refuses
// leaves the receipt not printed.
TEST_F(PoolOnACutLink, ANovitusCloseWithLinesBelowThatThePrinterRefusesIsStoredNotPrinted)
{
    NovitusPeer peer;
    ASSERT_TRUE(peer.startTcp());
    TQamFiscalPrinter &service = startOn(section("novitus (xml)", peer.port()));
    const int32_t refused = queue(service, "R1", "<line caption=\"Dziękujemy!\"/>");
    peer.setOnPacket([&peer](const QString &lElement) {
        if (lElement != u"pozycja")
            return;
        NovitusPeer::Rule rule;
        rule.answer = NovitusPeer::Answer::Error;
        rule.errorCode = 5;
        rule.times = 1;
        peer.setRule("paragon", rule);
        peer.setOnPacket({});
    });
    ASSERT_TRUE(service.RunPool(0, false));

    const Row failed = row(service, refused);
    EXPECT_EQ(failed["pstatus"], QString::number(ZulDocumentStatus::Failed)) << qPrintable(failed["perrorstr"]);
    EXPECT_NE(failed["perrorcode"], "0");
    EXPECT_EQ(peer.receiptCount(), 12);
}

INSTANTIATE_TEST_SUITE_P(Printers, LinesBelow, ::testing::Values(kProtocols[0], kProtocols[2]),
                         [](const ::testing::TestParamInfo<Protocol> &lInfo) { return std::string(lInfo.param.name); });

// ---- A close the printer's count cannot settle at once --------------------------------------

class UnknownClose : public PoolOnACutLink
{
protected:
    // A receipt whose close reaches the printer, which then gives no count until the test
    // lets it: stored Unknown.
    int32_t queueUnknown(TQamFiscalPrinter &lService, const QByteArray &lName)
    {
        const int32_t id = queue(lService, lName);
        fPosnet.fPeer.setOnFrame([this](const QString &lMnemonic) {
            if (lMnemonic == u"trend")
                fPosnet.fPeer.setRule("scnt", posnetRule(PosnetPeer::Answer::Error, 1));
        });
        fPosnet.cutAfterClose();
        EXPECT_TRUE(lService.RunPool(0, false));
        fPosnet.fPeer.setOnFrame({});
        return id;
    }
    CutPosnet fPosnet;
};

TEST_F(UnknownClose, IsStoredForAPersonNeverPrintedAgainAndSettledByTheCountAtTheNextDocument)
{
    TQamFiscalPrinter &service = startOn(fPosnet.config());
    const struct
    {
        const char *name;
        bool printed;  // the printer's count grew
    } cases[] = {{"printed", true}, {"not printed", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t before = fPosnet.fPeer.receipts();
        const int32_t id = queueUnknown(service, QByteArray("U-") + c.name);
        Row unknown = row(service, id);
        EXPECT_EQ(unknown["pstatus"], QString::number(ZulDocumentStatus::Unknown));
        EXPECT_EQ(unknown["perrorcode"], QString::number(ZulDocumentError::CloseUnanswered));
        EXPECT_TRUE(unknown["perrorstr"].startsWith(ZulDocumentError::UnknownText)) << qPrintable(unknown["perrorstr"]);
        EXPECT_EQ(unknown["pdoccount"], QString::number(before));
        EXPECT_TRUE(mainLog().contains(ZulDocumentError::UnknownText));
        EXPECT_FALSE(service.DisablePool());

        // Not printed again by the pool, even while the printer gives no count.
        fPosnet.fPeer.clearJournal();
        ASSERT_TRUE(service.RunPool(0, true));
        EXPECT_EQ(fPosnet.closes(), 0);
        EXPECT_EQ(row(service, id)["pstatus"], QString::number(ZulDocumentStatus::Unknown));

        if (!c.printed)
            fPosnet.fPeer.countReceipts(before);
        fPosnet.fPeer.setRule("scnt", posnetRule(PosnetPeer::Answer::Normal));
        fPosnet.fPeer.clearJournal();
        const int32_t next = queue(service, QByteArray("N-") + c.name);
        ASSERT_TRUE(service.RunPool(0, false));
        const Row settled = row(service, id);
        EXPECT_EQ(settled["pstatus"],
                  QString::number(c.printed ? ZulDocumentStatus::Done : ZulDocumentStatus::Failed));
        EXPECT_EQ(settled["perrorcode"], c.printed ? "0" : QString::number(ZulDocumentError::CloseUnanswered));
        if (c.printed) {
            EXPECT_EQ(settled["pridng"], QString::number(before + 1));
        }
        EXPECT_EQ(row(service, next)["pstatus"], QString::number(ZulDocumentStatus::Done));
        EXPECT_EQ(fPosnet.closes(), 1);  // the next document's
    }
}

// A shop that sends only commands: the printer a command connects settles the documents left
// Unknown on it, with no document of the pool to come, whichever command connects it.
TEST_F(UnknownClose, IsSettledWhenACommandConnectsItsPrinter)
{
    TQamFiscalPrinter &service = startOn(fPosnet.config());
    for (const char *command : {"INTRANSACTION", "CONNECT", "RECONNECTPRINTER", "SETPRINTER#kasa"}) {
        SCOPED_TRACE(command);
        const int32_t before = fPosnet.fPeer.receipts();
        const int32_t id = queueUnknown(service, QByteArray("U-") + command);
        ASSERT_EQ(row(service, id)["pstatus"], QString::number(ZulDocumentStatus::Unknown));
        fPosnet.fPeer.setRule("scnt", posnetRule(PosnetPeer::Answer::Normal));
        if (service.Printer()->Connected()) {
            ASSERT_TRUE(service.Printer()->Disconnect());
        }
        fPosnet.fPeer.clearJournal();

        TZulCommandSession session(ZulJobSource::CommandLanguage, nullptr);
        if (QByteArray(command) != "INTRANSACTION")
            session.setPrinter(service.Printer());
        QStringList answers;
        static_cast<void>(service.RunCmd(session, answers, QString::fromLatin1(command)));
        ASSERT_EQ(answers.size(), 1);
        EXPECT_TRUE(answers[0].startsWith(QStringLiteral("+OK"))) << qPrintable(answers[0]);
        const Row settled = row(service, id);
        EXPECT_EQ(settled["pstatus"], QString::number(ZulDocumentStatus::Done)) << qPrintable(settled["perrorstr"]);
        EXPECT_EQ(settled["pridng"], QString::number(before + 1));
        EXPECT_EQ(fPosnet.closes(), 0);
    }
}

// A printer that leaves its count unanswered holds the queue for one count query before the
// next receipt, which settles nothing and notes no count then, and one for the receipt's numbers.
TEST_F(UnknownClose, APrinterSilentOnItsCountIsAskedOnceBeforeTheNextReceiptAndOnceAfterIt)
{
    TQamFiscalPrinter &service = startOn(fPosnet.config());
    const int32_t unknown = queueUnknown(service, "U1");
    ASSERT_EQ(row(service, unknown)["pstatus"], QString::number(ZulDocumentStatus::Unknown));

    // A clock on which every look comes a second later: a silent query ends after a few short
    // reads, an answer still has a score of them to come in.
    auto now = std::make_shared<std::atomic<int64_t>>(0);
    ZulDriverClock clock;
    clock.nowMs = [now] { return now->fetch_add(1000); };
    clock.sleepMs = [now](int32_t lMs) { now->fetch_add(std::max(lMs, 0)); };
    ASSERT_NE(service.Printer()->Printer(), nullptr);
    service.Printer()->Printer()->SetClock(clock);
    PosnetPeer::Rule silent;
    silent.answer = PosnetPeer::Answer::Silent;
    fPosnet.fPeer.setRule("scnt", silent);
    const auto countQueries = [this] {
        return fPosnet.fPeer.journal().filter(QRegularExpression("^scnt\t")).size();
    };
    fPosnet.fPeer.clearJournal();
    int32_t number = 0;
    ASSERT_FALSE(service.Printer()->LastDocNumber(number, false));
    const qsizetype oneQuery = countQueries();
    ASSERT_GT(oneQuery, 0);

    fPosnet.fPeer.clearJournal();
    const int32_t next = queue(service, "N1");
    ASSERT_TRUE(service.RunPool(0, false));
    EXPECT_EQ(row(service, next)["pstatus"], QString::number(ZulDocumentStatus::Done));
    EXPECT_EQ(fPosnet.closes(), 1);
    EXPECT_EQ(row(service, unknown)["pstatus"], QString::number(ZulDocumentStatus::Unknown));
    EXPECT_EQ(countQueries(), 2 * oneQuery) << qPrintable(fPosnet.fPeer.journal().join('|'));
}

} // namespace
