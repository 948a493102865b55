// The user's runtime folder, where lock files and local sockets live, chosen by the
// program itself so that Qt never has to guess one (and warn that XDG_RUNTIME_DIR is
// unset or unsafe) for a feature nobody configured.
#pragma once

#include <QString>

// The runtime folder of this process: XDG_RUNTIME_DIR when it names a real folder (not a
// link) owned by this user with mode 0700, made so when it is missing; otherwise the private folder
// "zulprinter-runtime-<uid>" in the temporary folder, made with mode 0700 when missing,
// its mode set back to 0700 when it is ours, and refused when it is a link or belongs to
// anyone else. The choice is put into XDG_RUNTIME_DIR, so QStandardPaths::RuntimeLocation
// gives the same folder from then on, quietly. Empty, and the environment left alone, when
// no safe folder can be had. Changes the environment: call it on the main thread before
// QApplication is made (Qt looks the folder up while it starts) and before other threads run.
QString ZulUseRuntimeFolder();
