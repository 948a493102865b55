// Where the toolkit hands control to the program's scripts (a window's event, a click, a
// menu, a link, a shortcut, a timer) or a window goes down with its scripts, the work runs
// through ZulRunAtScriptBoundary: an error it raises (a script's run error, a window that
// failed to build) is shown in the error box as the interpreters show theirs, and the
// caller goes on. Nothing a script does unwinds into the toolkit or ends the program. On the
// main thread the work is a window script under TZulWindowScriptWatch: one that keeps the
// program's events waiting past the bound is stopped, the reason added to its error box.
//     QObject::connect(button, &QPushButton::clicked, button, [this] {
//         ZulRunAtScriptBoundary([this] { GlobalFieldEventClick(); });
//     });
#pragma once

#include <QString>

#include <functional>

// How a script's message is shown when its errors are not raised: a plain box or an error box.
enum class TZulScriptMessageKind { Plain, Error };
using TZulScriptMessageSink = std::function<void(TZulScriptMessageKind lKind, const QString &lText)>;
// Where scripts' messages go in place of the application's boxes; empty: the boxes.
void ZulSetScriptMessageSink(TZulScriptMessageSink lSink);
// Shows lText as interpreters show their messages: through the sink, else the boxes of the
// application base object, when there is one.
void ZulShowScriptMessage(TZulScriptMessageKind lKind, const QString &lText);

// Runs lWork; true when it returned, false when it raised (the error then shown).
bool ZulRunAtScriptBoundary(const std::function<void()> &lWork) noexcept;
