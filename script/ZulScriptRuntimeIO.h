// The IOUtils unit of the runtime library: the class functions of TFile, TPath and TDirectory.
#pragma once

class TScriptLibrary;

void ScriptAddIOUtils(TScriptLibrary &lib);
