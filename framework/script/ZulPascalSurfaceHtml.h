// The HTML elements of panels as scripts see them, for the window items that hand elements
// to scripts and fire the events scripts set on them.
#pragma once

#include "script/ZulScriptValue.h"

class QString;
class TZulHtmlElement;

// lElement under the class of its tag (TInputElement, TTextAreaElement, TBaseInputElement,
// else TElement); nil for none. A script that keeps it after its text went gets a run error.
TScriptValue ZulHtmlElementValue(TZulHtmlElement *lElement);

// Calls the routine a script set on lElement's event lEvent ("OnClick", "OnChange") with the
// element; with lBubbles then those set on the elements above it, innermost first, each with
// its own element, while the element is still there.
void ZulFireHtmlElementEvent(TZulHtmlElement *lElement, const QString &lEvent, bool lBubbles);
