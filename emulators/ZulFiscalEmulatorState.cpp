#include "emulators/ZulFiscalEmulatorState.h"

#include "core/ZulIniFiles.h"

#include <cmath>

namespace {

// "PTU_A" ... "PTU_G" and the like.
QString rateKey(const char *lPrefix, std::size_t lRate)
{
    return QLatin1String(lPrefix) + QLatin1Char(char('A' + lRate));
}

void readRates(const TIniFile &lINI, const QString &lSection, const char *lPrefix, TZulRates &lRates)
{
    for (std::size_t i = 0; i < lRates.size(); ++i)
        lRates[i] = lINI.ReadFloat(lSection, rateKey(lPrefix, i), lRates[i]);
}

void writeRates(TIniFile &lINI, const QString &lSection, const char *lPrefix, const TZulRates &lRates,
                const TZulRates &lSince, bool &lWritten)
{
    for (std::size_t i = 0; i < lRates.size(); ++i) {
        if (lRates[i] == lSince[i])
            continue;
        lINI.WriteFloat(lSection, rateKey(lPrefix, i), lRates[i]);
        lWritten = true;
    }
}

} // namespace

void TZulEmulatorState::ShareOut(double lAmount)
{
    // In grosze, free of the binary fractions' noise.
    std::array<long long, 7> sums{};
    long long total = 0;
    std::size_t last = sums.size();
    for (std::size_t i = 0; i < sums.size(); ++i) {
        sums[i] = std::llround(PAR[i] * 100);
        if (sums[i] > 0) {
            total += sums[i];
            last = i;
        }
    }
    if (total <= 0)
        return;
    const long long off = std::llround(lAmount * 100);
    long long left = off;
    for (std::size_t i = 0; i < sums.size(); ++i) {
        if (sums[i] <= 0)
            continue;
        const long long part = i == last ? left : std::llround(double(off) * double(sums[i]) / double(total));
        PAR[i] = double(sums[i] - part) / 100;
        left -= part;
    }
}

void TZulEmulatorState::Load(const QString &lConfigFile, const QString &lSection)
{
    const TIniFile ini(lConfigFile, QString(), true);
    const auto text = [&](const char *lKey, QString &lField) {
        lField = ini.ReadString(lSection, QLatin1String(lKey), lField);
    };
    const auto number = [&](const char *lKey, int32_t &lField) {
        lField = ini.ReadInteger(lSection, QLatin1String(lKey), lField);
    };
    readRates(ini, lSection, "PTU_", PTU);
    STAN_KASY = ini.ReadFloat(lSection, QStringLiteral("STAN_KASY"), STAN_KASY);
    text("HEADER", PRINTER_HEADER);
    text("FOOTER", PRINTER_FOOTER);
    text("NAME", PRINTER_NAME);
    text("VERSION", PRINTER_VERSION);
    text("KASJER", KASJER);
    text("NUMER_KASY", NUMER_KASY);
    number("NUMER_OSTATNIO_WYDRUKOWANEGO_NAGLOWKA", NUMER_OSTATNIO_WYDRUKOWANEGO_NAGLOWKA);
    number("NUMER_OSTATNIO_WYDRUKOWANEGO_PARAGONU", NUMER_OSTATNIO_WYDRUKOWANEGO_PARAGONU);
    number("NUMER_OSTATNIO_WYDRUKOWANEJ_FAKTURY", NUMER_OSTATNIO_WYDRUKOWANEJ_FAKTURY);
    number("LICZNIK_PARAGONOW", LICZNIK_PARAGONOW);
    number("LICZNIK_RAPORTOW_DOBOWYCH", LICZNIK_RAPORTOW_DOBOWYCH);
    number("LICZNIK_FAKTUR", LICZNIK_FAKTUR);
    readRates(ini, lSection, "TOT_", TOT);
    readRates(ini, lSection, "TOTF_", TOTF);
}

void TZulEmulatorState::Save(const QString &lConfigFile, const QString &lSection,
                             const TZulEmulatorState &lSince) const
{
    TIniFile ini(lConfigFile, QString(), true);
    bool written = false;
    const auto text = [&](const char *lKey, const QString &lField, const QString &lWas) {
        if (lField == lWas)
            return;
        ini.WriteString(lSection, QLatin1String(lKey), lField);
        written = true;
    };
    const auto number = [&](const char *lKey, int32_t lField, int32_t lWas) {
        if (lField == lWas)
            return;
        ini.WriteInteger(lSection, QLatin1String(lKey), lField);
        written = true;
    };
    writeRates(ini, lSection, "PTU_", PTU, lSince.PTU, written);
    text("KASJER", KASJER, lSince.KASJER);
    text("NUMER_KASY", NUMER_KASY, lSince.NUMER_KASY);
    if (STAN_KASY != lSince.STAN_KASY) {
        ini.WriteFloat(lSection, QStringLiteral("STAN_KASY"), STAN_KASY);
        written = true;
    }
    text("HEADER", PRINTER_HEADER, lSince.PRINTER_HEADER);
    text("FOOTER", PRINTER_FOOTER, lSince.PRINTER_FOOTER);
    text("NAME", PRINTER_NAME, lSince.PRINTER_NAME);
    text("VERSION", PRINTER_VERSION, lSince.PRINTER_VERSION);
    number("NUMER_OSTATNIO_WYDRUKOWANEGO_NAGLOWKA", NUMER_OSTATNIO_WYDRUKOWANEGO_NAGLOWKA,
           lSince.NUMER_OSTATNIO_WYDRUKOWANEGO_NAGLOWKA);
    number("NUMER_OSTATNIO_WYDRUKOWANEGO_PARAGONU", NUMER_OSTATNIO_WYDRUKOWANEGO_PARAGONU,
           lSince.NUMER_OSTATNIO_WYDRUKOWANEGO_PARAGONU);
    number("NUMER_OSTATNIO_WYDRUKOWANEJ_FAKTURY", NUMER_OSTATNIO_WYDRUKOWANEJ_FAKTURY,
           lSince.NUMER_OSTATNIO_WYDRUKOWANEJ_FAKTURY);
    number("LICZNIK_PARAGONOW", LICZNIK_PARAGONOW, lSince.LICZNIK_PARAGONOW);
    number("LICZNIK_RAPORTOW_DOBOWYCH", LICZNIK_RAPORTOW_DOBOWYCH, lSince.LICZNIK_RAPORTOW_DOBOWYCH);
    number("LICZNIK_FAKTUR", LICZNIK_FAKTUR, lSince.LICZNIK_FAKTUR);
    writeRates(ini, lSection, "TOT_", TOT, lSince.TOT, written);
    writeRates(ini, lSection, "TOTF_", TOTF, lSince.TOTF, written);
    if (written)
        ini.UpdateFile();
}
