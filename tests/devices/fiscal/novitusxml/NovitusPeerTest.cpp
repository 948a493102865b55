// The Novitus XML test printer on its own: its packet reader, its code page and its answers,
// byte for byte, over TCP and a pseudo-terminal, before any driver is measured against it.
#include "tests/peers/NovitusPeer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using A = NovitusPeer::Answer;

const QByteArray ErrorQuery = R"(<pakiet><blad akcja="odczytaj" wartosc=""></blad></pakiet>)";

// The driver's end of the link, reduced to what these tests need.
class TestLink
{
public:
    ~TestLink()
    {
        if (fFd >= 0)
            ::close(fFd);
    }

    bool connectTcp(uint16_t port)
    {
        fFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        const int on = 1; // a command and its error query go out at once, as a driver sends them
        ::setsockopt(fFd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return fFd >= 0 && ::connect(fFd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }

    bool openDevice(const QString &path)
    {
        fFd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        return fFd >= 0;
    }

    bool write(QByteArrayView bytes)
    {
        return ::write(fFd, bytes.data(), static_cast<size_t>(bytes.size())) == bytes.size();
    }

    // What arrives until "</pakiet>", the end of the connection or the deadline.
    QByteArray readReply()
    {
        QByteArray reply;
        const auto deadline = std::chrono::steady_clock::now() + 2000ms;
        while (!reply.contains("</pakiet>")) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd fd{fFd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                break;
            char buffer[512];
            const ssize_t n = ::read(fFd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            reply.append(buffer, n);
        }
        return reply;
    }

    QByteArray exchange(QByteArrayView packet) { return write(packet) ? readReply() : QByteArray(); }

private:
    int fFd = -1;
};

class NovitusPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.startTcp());
        ASSERT_TRUE(link.connectTcp(peer.port()));
    }

    NovitusPeer peer;
    TestLink link;
};

TEST_F(NovitusPeerTest, AnswersEachQueryWithItsElement)
{
    struct Case
    {
        const char *query;
        QByteArray reply;
    };
    const Case cases[] = {
        {R"(<pakiet><informacja akcja="wersja" wersja="" data=""></informacja></pakiet>)",
         R"(<pakiet><informacja akcja="wersja" wersja="NOVITUS HD II ONLINE 2.02" data=""></informacja></pakiet>)"},
        {R"(<pakiet><informacja akcja="data" wersja="" data=""></informacja></pakiet>)",
         R"(<pakiet><informacja akcja="data" wersja="" data="17-05-2024 09:05"></informacja></pakiet>)"},
        {R"(<pakiet><informacja akcja="transakcja" typ=""></informacja></pakiet>)",
         R"(<pakiet><informacja akcja="transakcja" typ="brak"></informacja></pakiet>)"},
        {R"(<pakiet><stawki_ptu akcja="odczytaj" /></pakiet>)",
         R"(<pakiet><stawki_ptu><stawka nazwa="A">23%</stawka><stawka nazwa="B">8%</stawka>)"
         R"(<stawka nazwa="C">5%</stawka><stawka nazwa="D">0%</stawka><stawka nazwa="E">wolny</stawka>)"
         R"(<stawka nazwa="F"></stawka><stawka nazwa="G"></stawka></stawki_ptu></pakiet>)"},
        {R"(<pakiet><naglowek_online akcja="odczytaj" /></pakiet>)",
         "<pakiet><naglowek_online><linia>Sklep \xAF\xF3\xB3w</linia>"
         "<linia>ul. \xA3\xB9kowa 5, Gda\xF1sk</linia></naglowek_online></pakiet>"},
        {"<pakiet><enq_pl /></pakiet>", R"(<pakiet><enq_pl fiskalna="tak"/></pakiet>)"},
        {"<pakiet><dle_pl/></pakiet>", R"(<pakiet><dle_pl brak_papieru="nie" blad_urzadzenia="nie"/></pakiet>)"},
        {R"(<pakiet><gotowka akcja="odczyt" wartosc=""></gotowka></pakiet>)",
         R"(<pakiet><gotowka akcja="odczyt" wartosc="0.00"></gotowka></pakiet>)"},
        {ErrorQuery, R"(<pakiet><blad akcja="odczytaj" wartosc="0"></blad></pakiet>)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(link.exchange(c.query), c.reply) << c.query;
}

TEST_F(NovitusPeerTest, ErrorQueryGivesTheLastCommandsCodeOnce)
{
    struct Case
    {
        const char *command;
        const char *code;
    };
    const Case cases[] = {
        {R"(<pakiet><pozycja nazwa="Chleb" ilosc="1" stawka="A" cena="3.50" kwota="3.50" akcja="sprzedaz"></pozycja></pakiet>)", "2005"},
        {R"(<pakiet><paragon akcja="anuluj"></paragon></pakiet>)", "2005"},
        {R"(<pakiet><paragon akcja="poczatek" tryb="online" apteczny="nie"></paragon></pakiet>)", "0"},
        {R"(<pakiet><faktura akcja="poczatek" numer="1/2024"></faktura></pakiet>)", "2038"},
        {R"(<pakiet><faktura akcja="anuluj"></faktura></pakiet>)", "2005"},
        {R"(<pakiet><pozycja nazwa="Chleb" ilosc="1" stawka="A" cena="3.50" kwota="3.50" akcja="sprzedaz"><rabat wartosc="10.00%" nazwa="R" akcja="rabat"></rabat></pozycja></pakiet>)", "0"},
        {R"(<pakiet><paragon akcja="zamknij" kwota="3.15"></paragon></pakiet>)", "0"},
        {"<pakiet>no element</pakiet>", "1"},
        {R"(<pakiet><zegar data="01-02-2025 10:30"></zegar></pakiet>)", "0"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(link.write(c.command));
        EXPECT_EQ(link.exchange(ErrorQuery),
                  QByteArray(R"(<pakiet><blad akcja="odczytaj" wartosc=")") + c.code + R"("></blad></pakiet>)")
            << c.command;
    }
    EXPECT_EQ(link.exchange(ErrorQuery), R"(<pakiet><blad akcja="odczytaj" wartosc="0"></blad></pakiet>)");
    // The closed receipt raised its number and the count; the clock took the new time.
    EXPECT_EQ(link.exchange(R"(<pakiet><informacja akcja="urzadzenie" typ="paragon"></informacja></pakiet>)"),
              R"(<pakiet><informacja akcja="urzadzenie" numer_ostatniego_paragonu="42" numer_ostatniej_faktury="7" )"
              R"(numer_unikatowy="ABC12345678" ilosc_paragonow="13"></informacja></pakiet>)");
    EXPECT_EQ(link.exchange(R"(<pakiet><informacja akcja="data"></informacja></pakiet>)"),
              R"(<pakiet><informacja akcja="data" wersja="" data="01-02-2025 10:30"></informacja></pakiet>)");
    EXPECT_EQ(peer.document(), "brak");
}

TEST_F(NovitusPeerTest, ReadsPacketsAmidNoiseAndAcrossWritesAndJournalsTheirText)
{
    // Windows-1250 "Zażółć", entities, noise before the packet and a packet in two writes.
    ASSERT_TRUE(link.write("\r\nnoise<pak"));
    ASSERT_TRUE(link.write("iet><naglowek akcja=\"ustaw\"><linia>Za\xBF\xF3\xB3\xE6 &amp; &lt;co&gt;</linia>"));
    ASSERT_TRUE(link.write("<linia>&quot;x&apos;</linia></naglowek></pakiet>"));
    EXPECT_EQ(link.exchange(R"(<pakiet><naglowek akcja="odczytaj" /></pakiet>)"),
              "<pakiet><naglowek><linia>Za\xBF\xF3\xB3\xE6 &amp; &lt;co&gt;</linia>"
              "<linia>&quot;x'</linia></naglowek></pakiet>");

    ASSERT_TRUE(peer.waitForPackets(2, 2s));
    EXPECT_EQ(peer.journal().first(),
              QString::fromUtf8(R"(<naglowek akcja="ustaw"><linia>Zażółć &amp; &lt;co&gt;</linia>)"
                                R"(<linia>&quot;x&apos;</linia></naglowek>)"));
    EXPECT_EQ(peer.rawJournal().last(), R"(<pakiet><naglowek akcja="odczytaj" /></pakiet>)");

    peer.setHeader({});
    EXPECT_EQ(link.exchange(R"(<pakiet><naglowek akcja="odczytaj" /></pakiet>)"), "<pakiet></pakiet>");
}

TEST_F(NovitusPeerTest, CommandsLeaveOutTheErrorQueries)
{
    ASSERT_TRUE(link.write(R"(<pakiet><sterowanie akcja="dzwiek"></sterowanie></pakiet>)"));
    link.exchange(ErrorQuery);
    ASSERT_TRUE(peer.waitForPackets(2, 2s));
    EXPECT_EQ(peer.commands(), QStringList{R"(<sterowanie akcja="dzwiek"></sterowanie>)"});
    EXPECT_EQ(peer.journal().size(), 2);
}

TEST_F(NovitusPeerTest, MisbehavesAsTheRuleSays)
{
    const QByteArray versionQuery = R"(<pakiet><informacja akcja="wersja"></informacja></pakiet>)";
    const QByteArray versionReply =
        R"(<pakiet><informacja akcja="wersja" wersja="NOVITUS HD II ONLINE 2.02" data=""></informacja></pakiet>)";

    peer.setRule("informacja", {A::Split, 0, 3, 1});
    EXPECT_EQ(link.exchange(versionQuery), versionReply);

    peer.setRule("informacja", {A::Error, 1001, 3, 1});
    EXPECT_EQ(link.exchange(versionQuery), R"(<pakiet><blad akcja="odczytaj" wartosc="1001"/></pakiet>)");

    // A cut reply: the next reply follows right after it, its end never came.
    peer.setRule("informacja", {A::Cut, 0, 3, 1});
    ASSERT_TRUE(link.write(versionQuery));
    EXPECT_EQ(link.exchange(versionQuery), versionReply.chopped(9) + versionReply);

    // A command's error code, and a command whose error query gets a cut reply.
    peer.setRule("raport", {A::Error, 2062, 3, 1});
    ASSERT_TRUE(link.write(R"(<pakiet><raport typ="dobowy"></raport></pakiet>)"));
    EXPECT_EQ(link.exchange(ErrorQuery), R"(<pakiet><blad akcja="odczytaj" wartosc="2062"></blad></pakiet>)");
    peer.setRule("kasjer", {A::Cut, 0, 3, 1});
    ASSERT_TRUE(link.write(R"(<pakiet><kasjer akcja="zalogowany" numer="1" nazwa="Ala"></kasjer></pakiet>)"));
    ASSERT_TRUE(link.write(ErrorQuery));
    EXPECT_EQ(link.exchange(ErrorQuery), R"(<pakiet><blad akcja="odczytaj" wartosc="0"></blad>)"
                                         R"(<pakiet><blad akcja="odczytaj" wartosc="0"></blad></pakiet>)");
}

TEST_F(NovitusPeerTest, SpeaksUtf8WhenAsked)
{
    peer.setUtf8(true);
    peer.setHeader({QString::fromUtf8("Łódź")});
    EXPECT_EQ(link.exchange(R"(<pakiet><naglowek akcja="odczytaj" /></pakiet>)"),
              QByteArray("<pakiet><naglowek><linia>\xC5\x81\xC3\xB3\x64\xC5\xBA</linia></naglowek></pakiet>"));
}

TEST(NovitusPeerPty, AnswersOverAPseudoTerminal)
{
    NovitusPeer peer;
    ASSERT_TRUE(peer.startPty());
    TestLink link;
    ASSERT_TRUE(link.openDevice(peer.devicePath()));
    EXPECT_EQ(link.exchange("<pakiet><enq_pl /></pakiet>"), R"(<pakiet><enq_pl fiskalna="tak"/></pakiet>)");
}

} // namespace
