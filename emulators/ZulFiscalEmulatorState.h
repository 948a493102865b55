// The emulated fiscal printer's state, the same for every protocol emulator: its settings, its
// counters and totals, which a section of the settings file keeps between runs, and the
// document in progress, which is not kept. The seven VAT rates A to G are arrays indexed 0 to 6.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

using TZulRates = std::array<double, 7>;

struct TZulEmulatorState
{
    // Transaction modes.
    static constexpr int32_t kNoDocument = 0;
    static constexpr int32_t kReceipt = 16;
    static constexpr int32_t kInvoice = 33;
    // Rate values that mark the exempt and the inactive rate.
    static constexpr double kExempt = 100;
    static constexpr double kInactive = 101;

    QString WALUTA = QStringLiteral("PLN");
    TZulRates PTU = {23, 8, kInactive, kInactive, kInactive, kInactive, kExempt};
    QString PRINTER_HEADER = QStringLiteral("My Company Sp. z o.o.");
    QString PRINTER_FOOTER;
    QString PRINTER_NAME = QStringLiteral("zulPosnetEmulator");
    QString PRINTER_VERSION = QStringLiteral("1.0");
    int32_t LICZNIK_RAPORTOW_DOBOWYCH = 0;
    int32_t LICZNIK_PARAGONOW = 0;
    int32_t LICZNIK_FAKTUR = 0;
    TZulRates TOT = {};  // receipt totals per rate
    TZulRates TOTF = {}; // invoice totals per rate
    double STAN_KASY = 0;
    QString KASJER = QStringLiteral("KIEROWNIK");
    QString NUMER_KASY = QStringLiteral("0");
    int32_t NUMER_OSTATNIO_WYDRUKOWANEGO_NAGLOWKA = 0;
    int32_t NUMER_OSTATNIO_WYDRUKOWANEGO_PARAGONU = 0;
    int32_t NUMER_OSTATNIO_WYDRUKOWANEJ_FAKTURY = 0;
    QString NUMER_IDENTYFIKACYJNY = QStringLiteral("123456789");
    int32_t STATUS_MECHANIZMU = 0;
    int32_t STATUS_URZADZENIA = 0;

    // The document in progress.
    int32_t TRYB_TRANSAKCJI = kNoDocument;
    TZulRates PAR = {};              // gross sums per rate
    QStringList Payments;            // "type|amount|name|flag" each
    QString PAR_NIP_NABYWCY;
    int32_t LICZNIK_POZYCJI = 0;

    // Takes lAmount off the document's rate sums in proportion to them, to the grosz, so that
    // together they fall by exactly lAmount (a negative amount adds); the last rate with a sum
    // takes what the rounding left. Nothing when the sums are 0.
    void ShareOut(double lAmount);

    // Reads the kept fields from lSection of the settings file, each with its current value as
    // the default. A file that cannot be read leaves them as they are.
    void Load(const QString &lConfigFile, const QString &lSection);
    // Writes the kept fields whose values differ from lSince (the state as read, or as the
    // emulator started) into lSection; the rest of the file stays as it was, and a file with
    // nothing to write is not touched: no key is added that nobody set or changed. The file
    // is replaced whole, never left half written.
    void Save(const QString &lConfigFile, const QString &lSection, const TZulEmulatorState &lSince) const;
};
