// The fiscal front's guarded call, shared by its source files: the scope of an operation in
// progress, which keeps a retired driver alive until the outermost operation returns, and the
// pattern that turns a driver's error into false, LastErrorStr and one log line.
#pragma once

#include "devices/fiscal/front/ZulFiscalPrinter.h"

#include "core/ZulError.h"
#include "platform/ZulLinkBluetooth.h"

// ---- Operations in progress -------------------------------------------------------------------

// Drivers wait with the message pump running, so a pumped command may disconnect or replace
// the driver that an operation further down the stack is using. Such a driver is retired
// and freed only when the outermost operation has returned.
class TZulFiscalPrinter::CallScope
{
public:
    explicit CallScope(TZulFiscalPrinter &lFront) : fFront(lFront) { ++fFront.fCallDepth; }
    ~CallScope()
    {
        if (--fFront.fCallDepth == 0) {
            fFront.fRetiredPrinters.clear();
            fFront.fRetiredSockets.clear();
        }
    }
    CallScope(const CallScope &) = delete;
    CallScope &operator=(const CallScope &) = delete;

private:
    TZulFiscalPrinter &fFront;
};

// ---- The guarded pattern -----------------------------------------------------------------------

template <class Call>
bool TZulFiscalPrinter::guarded(Check lCheck, const QString &lName, Call &&call)
{
    const CallScope scope(*this);
    fLastErrorStr.clear();
    bool result = false;
    try {
        requireConnection(lCheck);
        result = call(requirePrinter());
    } catch (const std::exception &e) {
        fLastErrorStr = ZulErrorText(e);
        result = false;
    }
    if (!lName.isEmpty())
        Logs(lName, result);
    raiseIfError();
    return result;
}
