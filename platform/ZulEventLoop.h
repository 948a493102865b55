// Which event loop the program's threads run. Qt's GLib dispatcher writes to its wake-up
// descriptor for every event posted (every widget made posts one, so a window of a few hundred
// items makes as many system calls) and walks every socket notifier on each pass of the loop and
// on each change of one, which with a thousand clients of the command servers costs more than
// their requests. Qt's own Unix dispatcher wakes a loop once until it runs.
#pragma once

// Makes the QApplication and every thread started after it run the plain Unix dispatcher (an
// explicit QT_NO_GLIB wins), and keeps dialogs Qt's own: a desktop's native GTK dialog runs
// GLib's loop alone, so the program's own loop, its timers and sockets included, would stand
// still while one is open. Changes the environment: call it on the main thread before the
// QApplication is made and before other threads run.
void ZulUsePlainEventLoop();
