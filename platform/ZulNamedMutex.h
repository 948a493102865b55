// A named mutex for keeping a program to one running instance: an exclusive flock on a
// file in the user's runtime folder, named after the mutex. The kernel drops the lock when
// the holding process ends, however it ends, so a crash never leaves a stale lock behind.
#pragma once

#include <QString>

class ZulNamedMutex
{
public:
    enum class State {
        Held,           // this object holds the mutex
        HeldElsewhere,  // another process (or another object) holds it
        Unavailable     // no lock file could be opened; ErrorString says why
    };

    // Tries once, without waiting, to take the mutex lName (any text: it is made safe for
    // a file name). The lock file is opened close-on-exec, so programs this process starts
    // never hold the mutex on its behalf.
    explicit ZulNamedMutex(const QString &lName);
    // Releases the mutex when held.
    ~ZulNamedMutex();
    ZulNamedMutex(const ZulNamedMutex &) = delete;
    ZulNamedMutex &operator=(const ZulNamedMutex &) = delete;

    State state() const { return fState; }
    // The lock file: the name, percent-encoded, with ".lock", in the runtime folder; empty
    // when the user has none.
    const QString &FileName() const { return fFileName; }
    // Why the mutex is Unavailable; empty otherwise.
    const QString &ErrorString() const { return fError; }

private:
    QString fFileName;
    QString fError;
    State fState = State::Unavailable;
    int fFd = -1;
};
