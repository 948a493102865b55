#include "framework/forms/ZulFormScripts.h"

#include <atomic>

namespace {

std::atomic<IZulFormScripting *> gScripting{nullptr};

// The interpreters of a window in a program without scripts.
class TZulNoFormScripts final : public IZulFormScripts
{
public:
    bool Empty() const override { return true; }
    bool Running() const override { return false; }
    void setDB(TQamDatabase *) override {}
    void Load(IXMLNode *, const QString &, TObject *, TObject *, TQamDatabase *) override {}
    TZulRoutineAnswer RunFunctionIfExists(const QString &, const std::vector<TScriptValue> &) override
    {
        return TZulRoutineAnswer(std::nullopt);
    }
    TZulRoutineAnswer RunFunctionIfExistsInLoadOrder(const QString &, const std::vector<TScriptValue> &) override
    {
        return TZulRoutineAnswer(std::nullopt);
    }
    TZulRoutineAnswer RunCode(const QString &, const std::vector<TScriptValue> &) override
    {
        return TZulRoutineAnswer(std::nullopt);
    }
};

} // namespace

bool ZulScriptAnswer(const TZulRoutineAnswer &lAnswer, QString &lText)
{
    const std::optional<TScriptValue> &result = lAnswer.Result();
    if (!result || result->isEmpty())
        return false;
    lText = result->toString();
    return true;
}

bool ZulScriptAnswerIsTrue(const QString &lText)
{
    const QString lower = lText.toLower();
    return lower == QLatin1String("true") || lower == QLatin1String("yes") || lower == QLatin1String("1");
}

bool ZulScriptAnswerIsFalse(const QString &lText)
{
    const QString lower = lText.toLower();
    return lower == QLatin1String("false") || lower == QLatin1String("no") || lower == QLatin1String("0");
}

IZulFormScripting *ZulFormScripting()
{
    return gScripting.load(std::memory_order_acquire);
}

void ZulSetFormScripting(IZulFormScripting *lScripting)
{
    gScripting.store(lScripting, std::memory_order_release);
}

std::vector<TScriptValue> ZulFormEventArgs(QObject *lControl, TZulFormItemBase *lItem)
{
    IZulFormScripting *scripting = ZulFormScripting();
    if (!scripting)
        return {TScriptValue::nil(), TScriptValue::nil()};
    return {scripting->ControlValue(lControl), scripting->ItemValue(lItem)};
}

std::unique_ptr<IZulFormScripts> ZulNewFormScripts()
{
    IZulFormScripting *scripting = ZulFormScripting();
    return scripting ? scripting->NewFormScripts() : std::make_unique<TZulNoFormScripts>();
}
