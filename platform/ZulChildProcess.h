// A program this one starts and talks to through its standard input and output. The child
// ends with this program whatever ends it (the system kills it once the thread that started it
// is gone, a crash or kill -9 included), and is killed when the object goes. An exchange writes
// the request and reads the answer until it is whole, the child's output ends, the deadline
// passes or the program's end is asked (see ZulProgramEnd.h), whichever comes first; it blocks
// the calling thread without a period, and any thread may run it.
//
//     TZulChildProcess child;
//     if (!child.Start(path, {{"QT_QPA_PLATFORM", "offscreen"}}, error)) ...
//     QByteArray answer;
//     switch (child.Exchange(request, whole, deadline, answer)) ...
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class TZulChildProcess
{
public:
    // How an exchange ended.
    enum class TExchange {
        Answered,     // the answer is whole
        OutputEnded,  // the child closed its output (it ended) before the answer was whole
        TimedOut,     // the deadline passed
        Ending        // the program's end was asked
    };
    using TWhole = std::function<bool(const QByteArray &lAnswer)>;
    using TEnvironment = QList<QPair<QByteArray, QByteArray>>;

    TZulChildProcess() = default;
    ~TZulChildProcess();
    TZulChildProcess(const TZulChildProcess &) = delete;
    TZulChildProcess &operator=(const TZulChildProcess &) = delete;

    // Starts lProgram (no arguments) with lEnvironment set over this program's environment;
    // its standard error goes nowhere. False with lError set when it cannot be started.
    bool Start(const QString &lProgram, const TEnvironment &lEnvironment, QString &lError);
    // The same with lArguments, the child's standard error read with its output: for a tool
    // that tells why it failed there.
    bool StartTool(const QString &lProgram, const QStringList &lArguments, const TEnvironment &lEnvironment,
                   QString &lError);
    // Writes lRequest to the child and reads its output into lAnswer (emptied first) until
    // lWhole says the answer is whole.
    TExchange Exchange(const QByteArray &lRequest, const TWhole &lWhole, const QDeadlineTimer &lDeadline,
                       QByteArray &lAnswer);
    // Whether a child was started and has not ended nor closed its output.
    bool Running() const;
    // Kills the child at once and collects it; nothing when none runs.
    void Kill();
    // Kills the child without collecting it, from any thread: an exchange running on another
    // thread then ends (OutputEnded). Kill collects it.
    void Interrupt();
    // The child's process id; 0 when none was started.
    qint64 ProcessId() const { return fPid; }

private:
    bool start(const QString &lProgram, const QStringList &lArguments, const TEnvironment &lEnvironment,
               bool lErrorsInOutput, QString &lError);

    int fPid = 0;
    int fChannel = -1;  // our end of the socket that is the child's standard input and output
};

// Ends this process by the system's alarm after lMs (at least 1 ms) unless lMs is 0, which
// puts the alarm off; a later call replaces the earlier. A bound that holds whatever the
// process is doing, for a program that runs work it cannot stop from within.
void ZulEndProcessAfter(int lMs);
