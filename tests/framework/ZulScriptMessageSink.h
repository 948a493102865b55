// Script messages (boxes, errors) caught into a test's own list for the sink's life, in the
// order they came; no box opens.
#pragma once

#include "framework/script/ZulPascal.h"

#include <QStringList>

namespace ZulTest {

class ScriptMessageSink
{
public:
    explicit ScriptMessageSink(QStringList &lInto)
    {
        TZulPascal::setMessageSink([&lInto](TZulPascal::TMessageKind, const QString &lText) { lInto << lText; });
    }
    ~ScriptMessageSink() { TZulPascal::setMessageSink({}); }
    ScriptMessageSink(const ScriptMessageSink &) = delete;
    ScriptMessageSink &operator=(const ScriptMessageSink &) = delete;
};

} // namespace ZulTest
