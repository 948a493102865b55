// The program's message translation as every layer reaches it: the application installs its
// translator once, and until then (or without an application) a text stands for itself.
#pragma once

#include <QString>

#include <functional>

// Turns a message into the user's language.
using TZulTranslator = std::function<QString(const QString &)>;

// S through the installed translator; S itself when none is installed. Any thread.
QString ZulTTL(const QString &S);

// Installs the translator ZulTTL uses; an empty one takes it away. Called by the application
// object as it starts and as it ends.
void SetZulTranslator(TZulTranslator lTranslator);
