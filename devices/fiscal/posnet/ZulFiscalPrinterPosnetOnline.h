// TZulFiscalPrinterPosnetOnline: the driver of the online generation of Posnet printers. It
// shares the Posnet driver's work (TZulFiscalPrinterPosnet) and differs in the invoice commands, the
// transfer payment, the cancel after a refused line, the clock's seconds, the online error
// table and the paced TCP reads: its model (TZulPosnetModel::Online) says which.
#pragma once

#include "devices/fiscal/posnet/ZulFiscalPrinterPosnet.h"

class TZulFiscalPrinterPosnetOnline : public TZulFiscalPrinterPosnet
{
public:
    TZulFiscalPrinterPosnetOnline(ZulFiscalPrinterOwner *AOwner, const QString &AProtocol,
                                  ZulLinkSerial *AOwnerSerial = nullptr)
        : TZulFiscalPrinterPosnet(AOwner, AProtocol, AOwnerSerial, TZulPosnetModel::Online())
    {
    }
};
