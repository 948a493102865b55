// The Posnet emulator over loopback TCP, frame by frame with the bytes written out here: the
// answers, the refusals of bad frames, input that no printer would send, and the paper roll of
// receipts, discounts and forms.
#include "tests/emulators/ZulEmulatorTestHost.h"

#include <random>
#include <thread>

namespace {

using zultest::EmulatorClient;
using zultest::EmulatorTest;

const QByteArray kRtcGet = "\x02rtcget\t#7D61\x03";
const QByteArray kRtcGetAnswer = "\x02rtcget\tda2024-05-17;09:05\t#35FB\x03";
const QByteArray kBadFrame = "\x02" "ERR\t?6\t#2AD7\x03";
const QByteArray kTrInit = "\x02trinit\t#911D\x03";
const QByteArray kTrLine = "\x02trline\tnaChleb\tvt0\tpr250\til2\t#D27E\x03";
const QByteArray kTrEnd = "\x02trend\t#2902\x03";

// The receipt's header: the first printout of a fresh emulator.
const QStringList kReceiptHeader = {
    "EMU:|----------------------------------------|",
    "EMU:|               P O S N E T              |",
    "EMU:|    D R U K A R K A  F I S K A L N A    |",
    "EMU:|          My Company Sp. z o.o.         |",
    "EMU:|              123-123-12-12             |",
    "EMU:|2024-05-17                             1|",
    "EMU:|     P A R A G O N   F I S K A L N Y    |",
};

class PosnetEmulator : public EmulatorTest
{
protected:
    void SetUp() override
    {
        EmulatorTest::SetUp();
        fClient = std::make_unique<EmulatorClient>(listen());
    }

    // Sends lRequest and expects lAnswer back, byte for byte.
    void expectAnswer(const QByteArray &lRequest, const QByteArray &lAnswer)
    {
        EXPECT_EQ(fClient->Exchange(lRequest), lAnswer) << lRequest.toStdString();
    }

    std::unique_ptr<EmulatorClient> fClient;
};

TEST_F(PosnetEmulator, AnswersCommandsAndRefusesBadFrames)
{
    struct Case
    {
        const char *what;
        QByteArray request;
        QByteArray answer;
    };
    const Case cases[] = {
        {"the clock", kRtcGet, kRtcGetAnswer},
        {"check digits in small letters", "\x02rtcget\t#7d61\x03", "\x02" "ERR\t?5\t#7F84\x03"},
        {"no check value", "\x02rtcget\t\x03", kBadFrame},
        {"nothing after the #", "\x02rtcget\t#\x03", kBadFrame},
        {"no STX", "rtcget\t#7D61\x03", kBadFrame},
        {"a mnemonic in capitals", "\x02RTCGET\t#9945\x03", "\x02" "ERR\t?1\t#B340\x03"},
        {"a missing field", "\x02trline\tnaChleb\tvt0\t#465C\x03", "\x02" "ERR\t?2\ttrline\tpr\t#88AA\x03"},
        {"a malformed date", "\x02rtcset\tda2024-05-17 09:05\t#FDD4\x03", "\x02" "ERR\t?400\trtcset\tda\t#D86B\x03"},
        {"the device status", "\x02sdev\t#233A\x03", "\x02sdev\tds0\tcp1\tqe1\tpe0\t#0689\x03"},
        {"the counters", "\x02!scnt\t#942C\x03", "\x02!scnt\trd0\thn0\tbn0\tfn0\tnu123456789\t#7C8D\x03"},
        {"the device name", "\x02sid\t#8A94\x03", "\x02sid\tnmzulPosnetEmulator\tvr1.0\t#3789\x03"},
        {"the rates", "\x02vatget\t#86AC\x03",
         "\x02vatget\tva23,00\tvb8,00\tvc101,00\tvd101,00\tve101,00\tvf101,00\tvg100,00\t#5581\x03"},
        {"the wide roll", "\x02prnwidthset\twd0\t#8E71\x03", "\x02prnwidthset\t#F525\x03"},
        {"the width asked", "\x02prnwidthget\t#2473\x03", "\x02prnwidthget\twd0\t#BCA8\x03"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expectAnswer(c.request, c.answer);
    }
    EXPECT_EQ(roll(), QStringList()) << "none of them prints";
}

TEST_F(PosnetEmulator, AnswersFramesOneByOneHoweverTheyArrive)
{
    EXPECT_EQ(fClient->Exchange(kRtcGet + "\x02sid\t#8A94\x03", 2),
              kRtcGetAnswer + "\x02sid\tnmzulPosnetEmulator\tvr1.0\t#3789\x03");

    // A frame that comes in two pieces is answered once, as a whole.
    fClient->Send(kRtcGet.left(5));
    fClient->Send(kRtcGet.mid(5));
    EXPECT_EQ(fClient->Frames(), kRtcGetAnswer);

    // A body of 300 bytes is checked over all of them.
    const QByteArray header = "Sklep " + QByteArray(290, 'x');
    expectAnswer("\x02hdrset\ttx" + header + "\t#9FF3\x03", "\x02hdrset\t#DC8D\x03");
}

TEST_F(PosnetEmulator, SurvivesInputNoPrinterWouldSend)
{
    // Bytes without an end are taken as a bad frame once they reach the bound, not gathered
    // for ever.
    const QByteArray endless(TZulFiscalEmulatorBase::kMaxCommandBytes + 1000, 'A');
    EXPECT_EQ(fClient->Exchange(endless + '\x03', 2), kBadFrame + kBadFrame);
    expectAnswer(kRtcGet, kRtcGetAnswer);

    // Noise of every byte value, then a frame: the frame is still answered.
    std::mt19937 random(7);
    QByteArray noise;
    for (int i = 0; i < 20000; ++i)
        noise.append(char(random() & 0xFF));
    fClient->Send(noise + '\x03');
    EXPECT_TRUE(fClient->Exchange(kRtcGet, int(noise.count('\x03')) + 2).endsWith(kRtcGetAnswer));

    // A client gone in the middle of a frame leaves nothing behind for the others.
    EmulatorClient gone(fHost->ListeningPort());
    gone.Send(kTrInit.left(6));
    gone.Close();
    EmulatorClient next(fHost->ListeningPort());
    EXPECT_EQ(next.Exchange(kRtcGet), kRtcGetAnswer);
}

TEST_F(PosnetEmulator, PrintsAReceiptPaidInCash)
{
    expectAnswer(kTrInit, kTrInit);
    expectAnswer(kTrLine, "\x02trline\t#56B5\x03");
    expectAnswer("\x02trpayment\tty0\twa500\tre0\t#3D81\x03", "\x02trpayment\t#A1EE\x03");
    expectAnswer(kTrEnd, kTrEnd);
    expectAnswer("\x02scnt\t#E484\x03", "\x02scnt\trd0\thn1\tbn1\tfn0\tnu123456789\t#DBB3\x03");

    EXPECT_EQ(roll(), kReceiptHeader + (QStringList{
                                           "EMU:|Chleb                  2szt. x2,50 5,00A|",
                                           "EMU:|----------------------------------------|",
                                           "EMU:|SPRZEDAŻ OPODATK. A                 5,00|",
                                           "EMU:|PTU A 23,00 %                       0,93|",
                                           "EMU:|SUMA PTU                            0,93|",
                                           "EMU:|SUMA PLN                            5,00|",
                                           "EMU:|         #000  KIEROWNIK           09:05|",
                                           "EMU:|               1234567890               |",
                                           "EMU:|----------------------------------------|",
                                           "EMU:|GOTÓWKA                         5,00 PLN|",
                                           "EMU:|                                        |",
                                       }));
}

// A payment's name is the client's text: what a printout template takes as its fields prints as
// it is, and the amount stays in its column.
TEST_F(PosnetEmulator, PrintsAPaymentNameAsWritten)
{
    expectAnswer(kTrInit, kTrInit);
    expectAnswer("\x02trline\tnaWoda\tvt0\tpr700\t#CD82\x03", "\x02trline\t#56B5\x03");
    expectAnswer("\x02trpayment\tty2\twa700\tna<#>##########X\tre0\t#351D\x03", "\x02trpayment\t#A1EE\x03");
    expectAnswer("\x02trend\tto700\tre0\t#DC22\x03", kTrEnd);
    EXPECT_TRUE(roll().contains(QStringLiteral("EMU:|Karta <#>##########X            7,00 PLN|")))
        << roll().join(QLatin1Char('\n')).toStdString();
}

// The roll keeps a document's lines back and writes them in one piece when it ends; a printout
// outside a document is written when its command ends.
TEST_F(PosnetEmulator, WritesTheRollInWholePrintouts)
{
    expectAnswer(kTrInit, kTrInit);
    expectAnswer(kTrLine, "\x02trline\t#56B5\x03");
    EXPECT_EQ(roll(), QStringList()) << "the receipt is still open";
    expectAnswer("\x02trpayment\tty0\twa500\tre0\t#3D81\x03", "\x02trpayment\t#A1EE\x03");
    expectAnswer(kTrEnd, kTrEnd);
    ASSERT_EQ(rollPieces().size(), 1);
    EXPECT_EQ(rollPieces().first().split(QLatin1Char('\n')), roll());
    EXPECT_EQ(roll().size(), 18);

    expectAnswer("\x02" "cashstaterep\t#C779\x03", "\x02" "cashstaterep\t#C779\x03");
    ASSERT_EQ(rollPieces().size(), 2);
    EXPECT_EQ(rollPieces().last().split(QLatin1Char('\n')), roll().mid(18));
}

// A frame cut short ends its connection at the time the host allows; the next connection is
// served as any other.
TEST_F(PosnetEmulator, GivesUpAFrameCutShort)
{
    fHost->setUnfinishedLimit(std::chrono::milliseconds(200));
    fClient->Send(kTrInit.left(4));
    EXPECT_TRUE(fClient->ClosedByServer());
    fClient = std::make_unique<EmulatorClient>(fHost->ListeningPort());
    expectAnswer(kRtcGet, kRtcGetAnswer);
}

// A refused end leaves the document open with its sums, so a corrected end closes it.
TEST_F(PosnetEmulator, RefusesAnEndThatDoesNotAddUpAndKeepsTheReceiptOpen)
{
    expectAnswer(kTrInit, kTrInit);
    expectAnswer(kTrLine, "\x02trline\t#56B5\x03");
    // A payment without its flag does not count.
    expectAnswer("\x02trpayment\tty0\twa500\t#0FDA\x03", "\x02trpayment\t#A1EE\x03");
    expectAnswer(kTrEnd, "\x02" "ERR\t?2804\ttrend\t#957D\x03");
    EXPECT_EQ(roll(), kReceiptHeader + (QStringList{
                                           "EMU:|Chleb                  2szt. x2,50 5,00A|",
                                           "EMU:|----------------------------------------|",
                                           "EMU:|SPRZEDAŻ OPODATK. A                 5,00|",
                                           "EMU:|PTU A 23,00 %                       0,93|",
                                           "EMU:|         *** BŁĄD INTERFEJSU ***        |",
                                           "EMU:|Błąd                          trend 2804|",
                                           "EMU:|         #000  KIEROWNIK           09:05|",
                                           "EMU:|               1234567890               |",
                                           "EMU:|----------------------------------------|",
                                           "EMU:",
                                       }));

    expectAnswer("\x02trpayment\tty0\twa500\tre0\t#3D81\x03", "\x02trpayment\t#A1EE\x03");
    expectAnswer("\x02trend\tto600\t#5C18\x03", "\x02" "ERR\t?2005\ttrend\t#98E5\x03");
    expectAnswer("\x02trend\tre0\t#E163\x03", "\x02trend\t#2902\x03");
    expectAnswer("\x02scnt\t#E484\x03", "\x02scnt\trd0\thn1\tbn1\tfn0\tnu123456789\t#DBB3\x03");
}

// The flag set takes a discount off the line, "0" adds a mark-up, and a line without it is left
// as it is; a percentage is rounded once, on its amount, and the sums count what was printed.
TEST_F(PosnetEmulator, TakesADiscountOffALineAndAddsAMarkUpAsItsFlagSays)
{
    expectAnswer("\x02trline\tnaChleb\tvt0\tpr1000\trd1\trp1000\t#797D\x03", "\x02trline\t#56B5\x03");
    expectAnswer("\x02trline\tnaChleb\tvt0\tpr1000\trd0\trw100\t#5ECF\x03", "\x02trline\t#56B5\x03");
    expectAnswer("\x02trline\tnaChleb\tvt0\tpr1000\trd0\trnNarzut\trp1000\t#93C6\x03", "\x02trline\t#56B5\x03");
    expectAnswer("\x02trline\tnaChleb\tvt0\tpr1000\trp1000\t#2605\x03", "\x02trline\t#56B5\x03");
    expectAnswer("\x02trline\tnaChleb\tvt0\tpr15\trd1\trp1000\t#4B73\x03", "\x02trline\t#56B5\x03");

    EXPECT_EQ(roll(), (QStringList{
                          "EMU:|Chleb                1szt. x10,00 10,00A|",
                          "EMU:|  Rabat  10,00 %                  -1,00 |",
                          "EMU:|                                   9,00A|",
                          "EMU:|Chleb                1szt. x10,00 10,00A|",
                          "EMU:|  Narzut                          +1,00 |",
                          "EMU:|                                  11,00A|",
                          "EMU:|Chleb                1szt. x10,00 10,00A|",
                          "EMU:|  Narzut Narzut 10,00 %           +1,00 |",
                          "EMU:|                                  11,00A|",
                          "EMU:|Chleb                1szt. x10,00 10,00A|",
                          "EMU:|Chleb                  1szt. x0,15 0,15A|",
                          "EMU:|  Rabat  10,00 %                  -0,02 |",
                          "EMU:|                                   0,13A|",
                      }));
    // 9.00 + 11.00 + 11.00 + 10.00 + 0.13
    expectAnswer("\x02trpayment\tty0\twa4113\tre0\t#FB08\x03", "\x02trpayment\t#A1EE\x03");
    expectAnswer("\x02trend\tto4113\tre0\t#7360\x03", kTrEnd);
}

// A discount above what it is taken off is refused, and nothing of it is printed or counted.
TEST_F(PosnetEmulator, RefusesADiscountAboveItsAmount)
{
    expectAnswer(kTrInit, kTrInit);
    expectAnswer("\x02trline\tnaChleb\tvt0\tpr100\trd1\trw200\t#9A39\x03", "\x02" "ERR\t?2601\ttrline\t#6B54\x03");
    expectAnswer("\x02trline\tnaChleb\tvt0\tpr100\t#6E35\x03", "\x02trline\t#56B5\x03");
    expectAnswer("\x02trdiscntbill\trd1\trw200\t#6A58\x03", "\x02" "ERR\t?2601\ttrdiscntbill\t#00FB\x03");
    expectAnswer("\x02trpayment\tty0\twa100\tre0\t#32EC\x03", "\x02trpayment\t#A1EE\x03");
    expectAnswer(kTrEnd, kTrEnd);
    EXPECT_EQ(roll().count(QStringLiteral("EMU:|Chleb                  1szt. x1,00 1,00A|")), 1);
    EXPECT_TRUE(roll().contains(QStringLiteral("EMU:|SUMA PLN                            1,00|")));
}

// An amount off a document with no sum yet has nothing to be shared out over.
TEST_F(PosnetEmulator, AnAmountOffAnEmptyDocumentLeavesItsSumsAlone)
{
    expectAnswer(kTrInit, kTrInit);
    expectAnswer("\x02trdiscntbill\trd1\trw100\t#F184\x03", "\x02trdiscntbill\t#F069\x03");
    expectAnswer("\x02trline\tnaChleb\tvt0\tpr500\t#A4C4\x03", "\x02trline\t#56B5\x03");
    expectAnswer("\x02trpayment\tty0\twa500\tre0\t#3D81\x03", "\x02trpayment\t#A1EE\x03");
    expectAnswer("\x02trend\tto500\tre0\t#5384\x03", kTrEnd);
    EXPECT_TRUE(roll().contains(QStringLiteral("EMU:|SUMA PLN                            5,00|")));
}

// An amount off the receipt takes exactly that amount off its sum, however it falls on the rates.
TEST_F(PosnetEmulator, AnAmountOffTheReceiptTakesExactlyThatOffItsSum)
{
    expectAnswer(kTrInit, kTrInit);
    expectAnswer("\x02trline\tnaA\tvt0\tpr100\t#090F\x03", "\x02trline\t#56B5\x03");
    expectAnswer("\x02trline\tnaB\tvt1\tpr100\t#4B43\x03", "\x02trline\t#56B5\x03");
    expectAnswer("\x02trline\tnaC\tvt6\tpr100\t#8F2E\x03", "\x02trline\t#56B5\x03");
    expectAnswer("\x02trdiscntbill\trd1\trw100\t#F184\x03", "\x02trdiscntbill\t#F069\x03");
    expectAnswer("\x02trpayment\tty0\twa200\tre0\t#FA99\x03", "\x02trpayment\t#A1EE\x03");
    expectAnswer("\x02trend\tto200\tre0\t#949C\x03", kTrEnd);
    EXPECT_TRUE(roll().contains(QStringLiteral("EMU:|SUMA PLN                            2,00|")));
}

// The clients share one printer, and each still gets the answers to its own commands.
TEST_F(PosnetEmulator, ClientsAtTheSameTimeEachGetTheirOwnAnswers)
{
    const uint16_t port = fHost->ListeningPort();
    const auto run = [port](const QByteArray &lRequest, const QByteArray &lAnswer, int &lWrong) {
        EmulatorClient client(port);
        for (int i = 0; i < 100; ++i)
            if (client.Exchange(lRequest) != lAnswer)
                ++lWrong;
    };
    int wrongClock = 0;
    int wrongName = 0;
    std::thread clock(run, kRtcGet, kRtcGetAnswer, std::ref(wrongClock));
    std::thread name(run, QByteArray("\x02sid\t#8A94\x03"), QByteArray("\x02sid\tnmzulPosnetEmulator\tvr1.0\t#3789\x03"),
                     std::ref(wrongName));
    clock.join();
    name.join();
    EXPECT_EQ(wrongClock, 0);
    EXPECT_EQ(wrongName, 0);
}

TEST_F(PosnetEmulator, PrintsAFormTitleAndItsTemplatedLines)
{
    expectAnswer("\x02" "formstart\tfn4\tfh2\t#82E3\x03", "\x02" "formstart\t#ED25\x03");
    expectAnswer("\x02" "formline\tfn2\tfl0\ts17\t#647B\x03", "\x02" "formline\t#DEC0\x03");
    // A line the form does not have prints nothing, and is answered all the same.
    expectAnswer("\x02" "formline\tfn2\tfl3\ts17\t#AA9B\x03", "\x02" "formline\t#DEC0\x03");
    // Values are the lines of s1: a card number, then month and year each in a field of two.
    expectAnswer("\x02" "formline\tfn22\tfl9\ts14111111111111111\n12\n25\t#1B0C\x03", "\x02" "formline\t#DEC0\x03");
    expectAnswer("\x02" "formline\tfn22\tfl0\ts17\nJAN\t#D68D\x03", "\x02" "formline\t#DEC0\x03");
    expectAnswer("\x02" "formline\tfn200\tfl20\ts1x\t#030E\x03", "\x02" "formline\t#DEC0\x03");
    expectAnswer("\x02" "formend\t#F1C0\x03", "\x02" "formend\t#F1C0\x03");

    EXPECT_EQ(roll(), (QStringList{
                          "EMU:|----------------------------------------|",
                          "EMU:|               P O S N E T              |",
                          "EMU:|    D R U K A R K A  F I S K A L N A    |",
                          "EMU:|          My Company Sp. z o.o.         |",
                          "EMU:|              123-123-12-12             |",
                          "EMU:|2024-05-17                             1|",
                          "EMU:|          N I E F I S K A L N Y         |",
                          "EMU:|              RAPORT KASY X             |",
                          "EMU:|Kasa:                                  7|",
                          "EMU:|4111111111111111         Ważna do: 12/25|",
                          "EMU:|Kasa:   7                Kasjer:     JAN|",
                          "EMU:|          N I E F I S K A L N Y         |",
                          "EMU:|         #000  KIEROWNIK           09:05|",
                          "EMU:|               1234567890               |",
                          "EMU:|----------------------------------------|",
                          "EMU:",
                      }));
}

} // namespace
