// The Farex printers' error texts as data, and the lookup of a library result's entry.
#include "devices/fiscal/farex/ZulFarexErrors.h"

#include <array>

namespace {

// The printer's texts for error class -4 (entries 1 to 89), -5/-6 (90 to 97), -2/-1 (98) and
// -3 (99).
constexpr std::array<const char *, 99> kDeviceErrors = {
    "operation code is wrong",
    "message length is not as expected",
    "there are some wrong characters in the message",
    "message checksum is wrong",
    "operation sequence is wrong",
    "there is not any logo programmed",
    "fiscal memory is full, sale and Z report printing is prohibited",
    "printer buffer is full",
    "this operation cannot be performed unless print buffer is blank",
    "in logo programming message, line no. is not between 1-5",
    "in tax rate programming message, tax type is not between 1-12",
    "in time programming message, there are some non-numeric characters",
    "in time programming message, hour is not between 0-23",
    "in time programming message, minute is not between 0-59",
    "in time programming message, second is not between 0-59",
    "in sale amount data(qq.qqq), there some non-numeric characters",
    "in sale amount data(qq.qqq), dot is not in expected place",
    "in sale price data, there are some non-numeric characters",
    "sale tax type is not between 1-12",
    "tax rate which is expected to sale is not programmed",
    "daily endorsement is above 12 digits",
    "drawer total is above 12 digits",
    "total which is asked to be returned is above sale",
    "in discount rate, there are some non-numeric characters",
    "discount parameter is not between 0-1",
    "payment parameter is not between 0-1",
    "in payment total, there are some non-numeric characters",
    "there is no money in the drawer, payment is not permitted anymore",
    "in total entered to drawer, there are some non-numeric characters",
    "in total paid out from drawer, there are some non-numeric characters",
    "total which is expected to be paid out from drawer is more than total in drawer",
    "there are some non-numeric characters in fiscal memory report data",
    "nnnn > mmmm in fiscal memory report data",
    "nnnn is not found for fiscal memory report",
    "mmmm is not found for fiscal memory report",
    "there are some non-numeric characters in fiscal/monthly report data",
    "fiscal/monthly report date 1 cannot be found",
    "fiscal/monthly report date 2 cannot be found",
    "monthly report dates are not within the same month or d1 > d2",
    "this operation can be done only after RAM reset pin is short circuit",
    "in date programming message, there are some non-numeric characters",
    "in date programming message, month is greater than 12",
    "in date programming message, day is greater than 31",
    "fiscal memory dump address is not legal",
    "invoice parameter isn't between 0-1",
    "invoice receipt no. or total or total VAT data error",
    "over 3 save(postponed) records",
    "48",
    "49",
    "over 100 different PLU sale records in one receipt",
    "fiscal code & number are illegal",
    "fiscal code & number are not blank in fiscal memory",
    "ECR is already in fiscal mode",
    "ECR is already in user mode",
    "cannot be written to the fiscal memory",
    "Fiscal error(RESET PIN was shorted)",
    "57",
    "58",
    "59",
    "factory/user FLAG VALUE(0xFF/0x5A) ERROR",
    "Non-Fiscal/Fiscal Flag Value(0xFF/0x5A) Error",
    "check Eprom ID code ('PECR') error",
    "Device check error",
    "set clerk error",
    "cashier login error",
    "cashier NO. error",
    "service Password error",
    "ram checksum error",
    "tax id & format are illegal",
    "set tax rate count exceeded",
    "in tax rate message, ther are some non-numeric characters",
    "force to print Z report in 24 hours",
    "in time programming message,time changed exceed + / - 1 hour",
    "in date programming message,date changed earlier than last date in the fiscal memory",
    "Ecr in super mode, operation error",
    "in package price data, there are some non-numeric characters",
    "over 100 different PLU with package",
    "enter package price different with price in package record",
    "Recovery operation count exceeded",
    "Recovery(count + datetime) cannot be written to the fiscal memory",
    "sram dump address is not legal",
    "This operation only can be in service mode",
    "83",
    "tax id & format are not blank in fiscal memory",
    "85",
    "the change of tax rate doesnot fit the vate law",
    "the count of change tax rate over 5",
    "nand flash error",
    "plu in nand flash full",
    "Printer error, printer is busy.",
    "cannot be reached to the fiscal memory",
    "fiscal memory serial no. is damaged",
    "cannot be written to the fiscal memory",
    "SRAM cannot be deleted(chip problem)",
    "SRAM data loss(battery voltage loss)",
    "SRAM writing and reading error(chip problem)",
    "microprocessor ROM checksum error (software is damaged)",
    "Comm Port not Opened ",
    "Time Out",
};

} // namespace

QString TZulFarexErrors::Message(int32_t P0, int32_t P1)
{
    int entry = 0;
    if (P0 == -4 && P1 >= 1 && P1 <= 89)
        entry = P1;
    else if (P0 == -5 && P1 == 1)
        entry = 90;
    else if (P0 == -6 && P1 >= 1 && P1 <= 7)
        entry = 90 + P1;
    else if (P0 == -3)
        entry = 99;
    else if (P0 == -2 || P0 == -1)
        entry = 98;
    return entry > 0 ? QString::fromLatin1(kDeviceErrors[static_cast<size_t>(entry - 1)]) : QString();
}
