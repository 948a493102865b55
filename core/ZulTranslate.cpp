// The installed message translator, shared by every thread.
#include "core/ZulTranslate.h"

#include <mutex>

namespace {

std::mutex gMutex;
TZulTranslator gTranslator;

} // namespace

QString ZulTTL(const QString &S)
{
    TZulTranslator translator;
    {
        std::lock_guard lock(gMutex);
        translator = gTranslator;
    }
    return translator ? translator(S) : S;
}

void SetZulTranslator(TZulTranslator lTranslator)
{
    std::lock_guard lock(gMutex);
    gTranslator = std::move(lTranslator);
}
