#include "framework/ZulBaseApp.h"

void TZulBaseApp::setDB(TQamDatabase *lDB)
{
    if (lDB == fDB)
        return;
    if (fOnDBChanged)
        fOnDBChanged(fDB, lDB);
    fDB = lDB;
}

std::unique_ptr<TZulBaseApp> CreateAppObject(const TZulAppClass &lClass)
{
    std::unique_ptr<TZulBaseApp> app;
    if (lClass)
        app = lClass();
    if (!app)
        app = std::make_unique<TZulSimpleApp>();
    return app;
}
