// What the two parts of the window classes' registration share (ZulPascalSurfaceWidgets and
// ZulPascalSurfaceWidgetLists): reaching the Qt object of a handle and binding events.
#pragma once

#include "framework/script/ZulScriptEvents.h"
#include "script/ZulScriptHost.h"

#include <functional>

class QObject;
class QWidget;

namespace ZulPascalWidgets {

// The Qt object a member of a TControl class is called on.
QObject *object(void *lSelf);
// Throws a script error unless this is the main thread of a window application: controls
// live there only.
void requireWindowThread();
// The widget a script value holds (a window or control); null for nil and other objects.
QWidget *widgetOf(const TScriptValue &lValue);
// An event property of c, hooked to the object's signal or event by lConnect on first use.
void bindEvent(TScriptClass &c, const char *lName, TZulScriptEvents::TConnect lConnect);
// Free: hides the object at once and frees it once the running script has returned.
void bindFree(TScriptClass &c);
// Create(Owner) of a control class: lMake makes the object with the owner widget (null when
// the owner is nil or no window or control); the owner's then, else the script's.
void bindConstructor(TScriptClass &c, const std::function<QObject *(QWidget *lOwner)> &lMake);

// A class under TControl with what every control class adds to it: Parent, Tag, SetBounds,
// Repaint (Refresh, Invalidate) and Free.
TScriptClass &controlClass(TScriptLibrary &lib, const char *lName);
// The property lName of c: the lines of the memo, list box or combo box as a TStrings.
// Registered by ZulPascalSurfaceWidgetLists, which must run first.
void bindLines(TScriptClass &c, const char *lName);

} // namespace ZulPascalWidgets

// TStrings (the lines of a memo, list box or combo box), TTreeView, TTreeNodes and TTreeNode.
void ZulPascalSurfaceWidgetLists(TScriptLibrary &lib);
