#include "core/ZulFormatSettings.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Puts the process-wide settings back however the test ends.
class SettingsGuard
{
public:
    SettingsGuard() : fSaved(ZulFormatSettings()) {}
    ~SettingsGuard() { SetZulFormatSettings(fSaved); }
    SettingsGuard(const SettingsGuard &) = delete;
    SettingsGuard &operator=(const SettingsGuard &) = delete;

private:
    TZulFormatSettings fSaved;
};

} // namespace

TEST(ZulFormatSettings, ReadProcessDecimalReadsOnlyTheProcessSeparator)
{
    struct Case
    {
        char separator;
        const char *text;
        std::optional<double> expected;
    } const cases[] = {
        {'.', "12.5", 12.5},
        {'.', "  -0.25 ", -0.25},
        {'.', "1e3", 1000.0},
        {'.', "12,5", std::nullopt},
        {'.', "1,000", std::nullopt},
        {'.', "", std::nullopt},
        {'.', "abc", std::nullopt},
        {'.', "inf", std::nullopt},
        {'.', "nan", std::nullopt},
        {'.', "1e999", std::nullopt},
        {',', "12,5", 12.5},
        {',', " 7 ", 7.0},
        {',', "12.5", std::nullopt},
        {',', "1.000,5", std::nullopt},
    };
    SettingsGuard guard;
    for (const Case &c : cases) {
        TZulFormatSettings settings;
        settings.DecimalSeparator = QLatin1Char(c.separator);
        SetZulFormatSettings(settings);
        EXPECT_EQ(ReadProcessDecimal(QString::fromLatin1(c.text)), c.expected)
            << "'" << c.separator << "' " << c.text;
    }
}
