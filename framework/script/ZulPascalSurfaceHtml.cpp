// The HTML controls of windows as scripts see them: THtLabel (a "labelhtml" item's label)
// and THtPanel (an "html" item's panel).
#include "framework/script/ZulPascalSurfaceAreas.h"

#include "framework/script/ZulPascalBind.h"

#include <QLabel>
#include <QTextBrowser>
#include <QTextDocument>

void ZulPascalSurfaceHtml(TScriptLibrary &lib)
{
    const TScriptClass *control = ZulScriptClassOf<QObject>;
    TScriptClass &label = lib.addClass(QStringLiteral("THtLabel"), control);
    ZulPascalSurfaceControlKind(QStringLiteral("labelhtml"), label);
    TScriptClass &panel = lib.addClass(QStringLiteral("THtPanel"), control);
    ZulPascalSurfaceControlKind(QStringLiteral("html"), panel);
}
