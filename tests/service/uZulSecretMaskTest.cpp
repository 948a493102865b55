// The masking of secrets: log lines with passwords wherever they stand, the values of secret
// settings and the settings text that CONFIG answers.
#include "service/uZulSecretMask.h"

#include <gtest/gtest.h>

namespace {

TEST(SecretMask, LogLinesShowNoPasswordWhereverItStands)
{
    struct Case
    {
        const char *Line;
        const char *Masked;
    };
    const Case cases[] = {
        // The passwords of the command language, alone or inside a channel's line.
        {"#PASSWORD#QormaTelix", "#PASSWORD#*****"},
        {"PASSWORD#tajne", "PASSWORD#*****"},
        {"#passwordzul#QormaTelix", "#passwordzul#*****"},
        {"CMD(#PASSWORD#tajne)", "CMD(#PASSWORD#*****)"},
        {"CMD(#PASSWORDZUL#a)b)", "CMD(#PASSWORDZUL#*****)"},
        {"TCP:>#PASSWORD#tajne", "TCP:>#PASSWORD#*****"},
        {"TCP:>PassWordZul#a b#c)", "TCP:>PassWordZul#*****"},
        {"TCP:>#PASSWORD#", "TCP:>#PASSWORD#"},
        // SET of a secret setting; other settings stay readable.
        {"SET#Settings#TCPServerPass#nowe", "SET#Settings#TCPServerPass#*****"},
        {"CMD(#set#settings#httpserverpass#a#b)", "CMD(#set#settings#httpserverpass#*****)"},
        {"TCP:>SET#Settings#XMLMonitorURL2Pass#x", "TCP:>SET#Settings#XMLMonitorURL2Pass#*****"},
        {"SET#Settings#KVGateMonitorKey#4f1c", "SET#Settings#KVGateMonitorKey#*****"},
        {"SET#Settings#Frequency#20", "SET#Settings#Frequency#20"},
        {"GET#Settings#TCPServerPass", "GET#Settings#TCPServerPass"},
        // Database link texts, long and short form.
        {"SET#Settings#DatabaseURL#postgresql@#zul@#kasa@#tajne@#db.local@#5432",
         "SET#Settings#DatabaseURL#postgresql@#zul@#kasa@#*****@#db.local@#5432"},
        {"SET#Settings#DatabaseURL#mysql#db.local#3306#kasa#tajne#zul",
         "SET#Settings#DatabaseURL#mysql#db.local#3306#kasa#*****#zul"},
        {"Open: firebird@#/srv/zul.fdb@#SYSDBA@#masterkey@#localhost@#3050 failed",
         "Open: firebird@#/srv/zul.fdb@#SYSDBA@#*****@#localhost@#3050 failed"},
        {"DatabaseURL=MariaDB@#zul@#kasa@#tajne@#db", "DatabaseURL=MariaDB@#zul@#kasa@#*****@#db"},
        {"DatabaseURL=/var/zul/database.dat", "DatabaseURL=/var/zul/database.dat"},
        // Secret settings written as name=value, web addresses with a password.
        {"TCPServerPass=QormaTelix", "TCPServerPass=*****"},
        {"FTPMonitorPass = sekret", "FTPMonitorPass = *****"},
        {"POST /api/ZULPRINTER/setstatus?key=4f1c&id=7", "POST /api/ZULPRINTER/setstatus?key=*****"},
        {"Frequency=15", "Frequency=15"},
        {"POST https://sklep:tajne@shop.example/api [cmd:getreceipts]",
         "POST https://sklep:*****@shop.example/api [cmd:getreceipts]"},
        {"GET mysql://kasa@db/zul", "GET mysql://kasa@db/zul"},
        // A text of several lines is masked line by line.
        {"+OK#/data/config.ini\r\n[Settings]\r\nTCPServerPass=x\r\nFrequency=15\r\n",
         "+OK#/data/config.ini\r\n[Settings]\r\nTCPServerPass=*****\r\nFrequency=15\r\n"},
        {"PASSWORD#a\nHELLO", "PASSWORD#*****\nHELLO"},
        {"TCP:<+OK#/d/config.ini^13^^10^[Settings]^13^^10^TCPServerPass=a^13^^10^Frequency=15^13^^10^FTPMonitorPass=b",
         "TCP:<+OK#/d/config.ini^13^^10^[Settings]^13^^10^TCPServerPass=*****^13^^10^Frequency=15^13^^10^"
         "FTPMonitorPass=*****"},
        // Lines without secrets stay as they are.
        {"Fiskal: Init - SUCCESS", "Fiskal: Init - SUCCESS"},
        {"TCP:<+OK#7361", "TCP:<+OK#7361"},
        {"TCP:<+ERR#1#Nierozponana komenda", "TCP:<+ERR#1#Nierozponana komenda"},
        {"TCP:<+OK#0", "TCP:<+OK#0"},
        // The shortest words a rule ends on, at the start of a line.
        {"set#Settings#TCPServerPass#x", "set#Settings#TCPServerPass#*****"},
        {"mssql#db.local#1433#kasa#tajne#zul", "mssql#db.local#1433#kasa#*****#zul"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulSecretMask::LogText(QString::fromUtf8(c.Line)).toStdString(), c.Masked) << c.Line;
}

TEST(SecretMask, SettingsTextShowsEveryValueButTheSecrets)
{
    const QStringList lines = {
        "[Settings]",
        "TCPServerPort=7361",
        "TCPServerPass=QormaTelix",
        " HTTPServerPass = tajne",
        "FTPMonitorPass=",
        "AtomStoreMonitorPass=s=k",
        "XMLMonitorURL1=https://sklep:tajne@shop.example/api",
        "XMLMonitorURL1Token=abc",
        "DatabaseURL=postgresql@#zul@#kasa@#tajne@#db.local@#5432",
        "; notatka",
        "[FiscalPrinter1]",
        "Name=kasa1",
        "Password=1234",
    };
    EXPECT_EQ(TZulSecretMask::SettingsText(lines).toStdString(),
              "[Settings]\r\n"
              "TCPServerPort=7361\r\n"
              "TCPServerPass=*****\r\n"
              " HTTPServerPass =*****\r\n"
              "FTPMonitorPass=\r\n"
              "AtomStoreMonitorPass=*****\r\n"
              "XMLMonitorURL1=https://sklep:*****@shop.example/api\r\n"
              "XMLMonitorURL1Token=*****\r\n"
              "DatabaseURL=postgresql@#zul@#kasa@#*****@#db.local@#5432\r\n"
              "; notatka\r\n"
              "[FiscalPrinter1]\r\n"
              "Name=kasa1\r\n"
              "Password=*****\r\n");
    EXPECT_EQ(TZulSecretMask::SettingsText({}).toStdString(), "");
}

} // namespace
