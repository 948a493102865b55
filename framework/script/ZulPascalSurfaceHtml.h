// The HTML elements of panels as scripts see them, and what a window's scripts run for the
// clicks and changes on the elements of its "html" panels.
#pragma once

#include "script/ZulScriptValue.h"

class QString;
class TZulHtmlElement;
class TZulHtmlPanel;
class TZulPascalExt;

// lElement under the class of its tag (TInputElement, TTextAreaElement, TBaseInputElement,
// else TElement); nil for none. A script that keeps it after its text went gets a run error.
TScriptValue ZulHtmlElementValue(TZulHtmlElement *lElement);

// lPanel's clicks and changes run lScripts' routines, each at the script boundary, while the
// program has its application base object and lScripts holds a script:
// - a click on an element: fOnHTMLElementClick with the element, then the "pascal:" routine
//   its href (else onclick) names, or that of the nearest element above it that names one,
//   with that element and the routine's name, then the OnClick events set on the element and
//   on those above it, innermost first, each with its own element; each step while the
//   clicked element is still there;
// - a click on a link ("a"): fOnHTMLURLClick with the link and its href, whose non-empty
//   answer opens an http(s) address in the browser;
// - a change of a field: the OnChange event set on it (this one with or without scripts).
void ZulWatchHtmlPanel(TZulPascalExt &lScripts, TZulHtmlPanel &lPanel);
