// The host set the script tests register: an enumeration, a constant, a record, a counter
// class under a base class (methods, properties, an indexed default property, a property
// giving the object itself, a class function, a constructor and Free), a global counter
// object and a global function. Each engine gets a fresh set.
#pragma once

#include "script/ZulScriptEngine.h"

#include <memory>

// A library with the host set; its global counter lives as long as the library.
std::shared_ptr<TScriptLibrary> MakeScriptTestHost();
