// The program's end as a signal handler or the orderly close asks for it. Every wait on a
// device link watches it and ends at once once it is asked, and the loops that serve events
// while a device is slow give up, so the program goes down within moments whatever a device
// is doing.
#pragma once

// Asks for the end. Safe in a signal handler; asking again does nothing more.
void ZulAskProgramEnd();
// Whether the end was asked for. Any thread.
bool ZulProgramEndAsked();
// A descriptor that poll() finds readable once the end was asked for; -1 when the pipe could
// not be made at start.
int ZulProgramEndDescriptor();
// Forgets an end asked for, so that a test's program can go on.
void ZulForgetProgramEnd();
