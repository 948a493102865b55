// The parts of the script surface, one per area; ZulPascalSurface puts them together.
#pragma once

class QString;
class TScriptClass;
class TScriptLibrary;
class TScriptValue;

// TNullObject, TZulPascal, TZulBaseApp, TZulApp (ZulPascalSurfaceApp), TZulUtils, TZulCrypt,
// TStringList, TList, TIniFile and TatScripter.
void ZulPascalSurfaceCore(TScriptLibrary &lib);
// TStringList.
void ZulPascalSurfaceStringList(TScriptLibrary &lib);
// TList.
void ZulPascalSurfaceList(TScriptLibrary &lib);
// I2S, S2I, S2D, D2S, the Correct... conversions, SSE and SSD.
void ZulPascalSurfaceConversions(TScriptLibrary &lib);
// TQamDatabase, TQamTable and TQamInsertUpdateRow.
void ZulPascalSurfaceDatabase(TScriptLibrary &lib);
// TXMLDocument, IXMLNode and IXMLNodeList.
void ZulPascalSurfaceXML(TScriptLibrary &lib);
// TJSONPair, TJSONValue, TJSONObject, TJSONArray and TJSONString.
void ZulPascalSurfaceJSON(TScriptLibrary &lib);
// TRegistry, the root keys, KEY_ALL_ACCESS and CRegKey.
void ZulPascalSurfaceRegistry(TScriptLibrary &lib);
// TProcess with its enumerations, ShellExecute, RunAsAdmin and RunCommand.
void ZulPascalSurfaceProcess(TScriptLibrary &lib);
// SetRootKey.
void ZulPascalSurfaceSetRootKey(TScriptLibrary &lib);
// TZulRest, the HTTP client, and TZulFTP with TFileInfo.
void ZulPascalSurfaceNet(TScriptLibrary &lib);
// The window classes on Qt widgets: TApplication, TForm, the controls, TAction, TMenuItem,
// TOpenDialog, TSaveDialog, TStrings, the tree view and its nodes, and ScrollMemo. After
// ZulPascalSurfaceForms (TControl).
void ZulPascalSurfaceWidgets(TScriptLibrary &lib);
// The object Application: the running Qt application, nil without one.
TScriptValue ZulPascalApplicationObject();
// TControl, TZulFormItem and TZulFormCreator.
void ZulPascalSurfaceForms(TScriptLibrary &lib);
// TFont, the Font and Color of every control (TControl), the colour constants and font styles.
void ZulPascalSurfaceFonts(TScriptLibrary &lib, TScriptClass &control);
// PasswordChar of an edit's class: the character its text is hidden behind, empty (or #0) to show it.
void ZulBindPasswordChar(TScriptClass &edit);
// TZulPages, TZulPage, TZulGrid, TAdvMemo, TAdvEditBtn and the parts of a form creator;
// after ZulPascalSurfaceForms. Offers each window control under the class of its element kind.
void ZulPascalSurfaceFormItems(TScriptLibrary &lib);
// THtLabel, THtPanel, THtDocument and the HTML elements; after ZulPascalSurfaceFormItems.
void ZulPascalSurfaceHtml(TScriptLibrary &lib);
// TZulApp, the class of the application base object APP, with TPATHS and TINFO; defined
// beside the application base object.
void ZulPascalSurfaceApp(TScriptLibrary &lib);
// The owners an interpreter (TZulPascal) shows its scripts: FormCreator, Form, Page and DB.
void ZulPascalSurfaceInterpreterOwners(TScriptClass &pascal);
