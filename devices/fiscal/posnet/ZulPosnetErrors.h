// The messages of the Posnet printers' error codes: the codes a printer gives in a refusal and
// the driver's own code for a missing reply, turned into the Polish text the user sees. The
// texts are the devices' own and stay exactly as the devices word them.
#pragma once

#include <QString>

#include <cstdint>

// Which printers' wording: the online printers reword four codes and know many more.
enum class TZulPosnetErrorTable
{
    Posnet,
    PosnetOnline,
};

class TZulPosnetErrors
{
public:
    TZulPosnetErrors() = delete;

    // The message of a code the table does not list.
    static QString DefaultMessage();

    // The code's message alone; DefaultMessage() for a code the table does not list. Never fails.
    static QString Message(int32_t lCode, TZulPosnetErrorTable lTable = TZulPosnetErrorTable::Posnet);

    // errorText: the code's message, " Kod:" and the code in decimal digits ("Brak odpowiedzi z
    // drukarki Kod:9988"). Never fails.
    static QString errorText(int32_t lCode, TZulPosnetErrorTable lTable = TZulPosnetErrorTable::Posnet);
};
