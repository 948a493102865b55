// TCOMSettings: the serial settings of a device as the settings file keeps them, shared by
// the fiscal printers and the payment terminals.
#pragma once

#include "platform/ZulLinkSerial.h"

#include <QString>

#include <cstdint>

class TIniFile;

// The serial settings as integer codes (all 0 at creation); ZulSerialSettings::fromCodes
// says how a driver applies them.
class TCOMSettings
{
public:
    int32_t f_BaudRate = 0;  // "BaudRate": below 1 means 9600 baud 8N1, the other codes ignored
    int32_t f_Parity = 0;    // "Parity": 0 none, 1 odd, 2 even, 3 mark, 4 space
    int32_t f_StopBits = 0;  // "StopBits": 1 one, 2 two, 3 one and a half
    int32_t f_ByteSize = 0;  // "ByteSize": data bits, applied when above 0
    int32_t f_RSMode = 0;    // "RSMode": 1 RS-485 on
    int32_t f_Stream = 0;    // "Stream": 0 none, 1 XON/XOFF, 2 hardware handshake
    int32_t fDelay = 0;      // wait for serial reply bytes in ms; 0: the driver's own default

    // Copies all seven integers from lData.
    void Import(const TCOMSettings &lData);
    // Reads "BaudRate", "Parity", "StopBits", "ByteSize", "RSMode" and "Stream" from
    // lSection as integers, each with its current value as default, so an absent key or a
    // value that is no number keeps what was there. fDelay is not read.
    void Read(const TIniFile &lINI, const QString &lSection);
    // The line settings these codes give (see ZulSerialSettings::fromCodes).
    ZulSerialSettings toSerialSettings() const;
    // The line settings in force as a connect log shows them before attempt lAttempt:
    // "RSConf(n):BaudRate=...,Parity=...,StopBits=...,ByteSize=...,RSMode=...,Stream=...".
    QString SettingsLine(int lAttempt) const;
    // The serial fall-back of a connect: the settings in force written back as codes with
    // RS-485 on and, with lHardwareFlow, hardware flow control; nothing else changes.
    void UseFallback(bool lHardwareFlow);
};
