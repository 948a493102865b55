#include "service/uZulPrinter.h"

#include "tests/service/ZulServiceTestTree.h"

#include "framework/ZulApp.h"
#include "framework/script/ZulPascal.h"

#include <gtest/gtest.h>

namespace {

using zultest::ServiceTest;

const QByteArray kTwoPrinters = "[FiscalPrinter1]\r\nName=kasa1\r\nProtocol=simulation\r\n"
                                "[FiscalPrinter2]\r\nName=Kasa2\r\nProtocol=simulation\r\nDefault=1\r\n";

// The main block's result of lCode in an interpreter of the service; the failure text when it fails.
QString runIn(TZulPascal &lPascal, const QString &lCode)
{
    QString shown;
    TZulPascal::setMessageSink([&shown](TZulPascal::TMessageKind, const QString &lText) { shown = lText; });
    lPascal.setUsePrecompile(false);
    const bool ran = lPascal.LoadFromCode(lCode, QString()) && lPascal.CompileAndRun(true);
    TZulPascal::setMessageSink({});
    return ran ? lPascal.LastResult().toString() : shown;
}

} // namespace

TEST_F(ServiceTest, AScriptReachesTheServiceAsMainWithItsDevicesAndSettings)
{
    TQamFiscalPrinter &service = startOn(kTwoPrinters);
    TZulPascal pascal(fApp.get(), nullptr, service.DB(), &service);
    const struct
    {
        const char *code;
        const char *result;
    } cases[] = {
        {"Result := (Main is TQamFiscalPrinter) and (Main is TZulBaseApp) and (Home is TZulApp) and (DB is TQamDatabase)",
         "True"},
        {"Result := I2S(Main.Printers.Count) + ':' + Main.Printers.Names[0] + ':' + Main.getActualPrinterName"
         " + ':' + Main.Printers.CurrentName",
         "2:kasa1:Kasa2:Kasa2"},
        {"Result := (Main.Printers[1] is TZulFiscalPrinter) and (Main.FindPrinter('KASA1') is TZulFiscalPrinter)"
         " and not Assigned(Main.FindPrinter('none'))",
         "True"},
        {"Result := I2S(Main.CONFIG.fTCPPort) + ' ' + Main.CONFIG.fEmulatorProtocol", "7361 Posnet"},
        {"Main.CONFIG.fKVGateMonitorFreq := 25; Result := Main.CONFIG.fKVGateMonitorFreq", "25"},
        {"Result := I2S(Main.Terminals.Count) + I2S(Main.GPrinters.Count) + I2S(Main.Scanners.Count)"
         " + BoolToStr(Assigned(Main.Terminal), True)",
         "000False"},
        {"Result := APP.PATH.REGISTRYKEY", "Software\\Kivomar\\zulPrinter"},
        {"Result := (_PATHAPPDATA = _PATHAPPHOME) and (_PATHAPPHOME = APP.PATH.APPHOME) and (_PATHDATA = APP.PATH.DATA)"
         " and (_PATHAPP <> '')",
         "True"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(runIn(pascal, QString::fromUtf8(c.code)).toStdString(), c.result) << c.code;
    EXPECT_EQ(service.CONFIG().fKVGateMonitorFreq, 25);
    // The channels not offered to scripts have no members there.
    EXPECT_TRUE(runIn(pascal, QStringLiteral("Result := Main.FolderMonitor"))
                    .contains(QStringLiteral("Unknown member 'FolderMonitor' of class TQamFiscalPrinter"), Qt::CaseInsensitive));
}

TEST_F(ServiceTest, AFilterInterpreterWithoutTheApplicationObjectSeesNoServiceClasses)
{
    TQamFiscalPrinter &service = start();
    TZulPascal filter(nullptr, nullptr, service.DB(), nullptr);
    EXPECT_EQ(runIn(filter, QStringLiteral("Result := (Main is TZulBaseApp) and (Home is TNullObject)")).toStdString(),
              "True");
    EXPECT_TRUE(runIn(filter, QStringLiteral("Result := Main is TQamFiscalPrinter")).startsWith("CodeCompileError:"));
}
