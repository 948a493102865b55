// One QApplication for a whole test program (offscreen unless the environment chose a
// platform): workers deliver their end notices through its event loop and windows need
// widgets. A test that made its own application first keeps it.
#pragma once

#include "platform/ZulEventLoop.h"
#include "platform/ZulRuntimeFolder.h"

#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

#include <memory>

class ZulTestApplication : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (QCoreApplication::instance() != nullptr)
            return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt looks the runtime folder up while it starts: choose it first, quietly.
        ZulUseRuntimeFolder();
        // The program's own event loop.
        ZulUsePlainEventLoop();
        fApp = std::make_unique<QApplication>(fArgc, fArgv);
        // Windows lay out the same on every machine: one fixed font (fonts-dejavu-core).
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    }
    void TearDown() override { fApp.reset(); }

private:
    int fArgc = 1;
    char fName[16] = "zul_tests";
    char *fArgv[2] = {fName, nullptr};
    std::unique_ptr<QApplication> fApp;
};
