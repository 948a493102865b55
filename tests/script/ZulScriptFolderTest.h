#pragma once

#include "script/ZulScriptEngine.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Runs scripts whose variable D names a temporary folder of the test.
class ZulScriptFolderTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(fDir.isValid()); }
    // The main block's result with D the temporary folder; "error: ..." when it fails.
    QString run(const QString &lCode)
    {
        TScriptEngine engine;
        const QString code = QStringLiteral("var D: string; D := '%1';\n").arg(fDir.path()) + lCode;
        if (!engine.compile(code))
            return QStringLiteral("error: ") + engine.error().text();
        TScriptValue result;
        if (!engine.run(result))
            return QStringLiteral("error: ") + engine.error().className + QLatin1Char(' ') + engine.error().message;
        return result.toString();
    }

    QTemporaryDir fDir;
};
