// Texts compared in the Novitus tests: a packet that differs shows as text in the failure.
#pragma once

#include <QString>

#include <gtest/gtest.h>

#define EXPECT_TEXT(actual, expected) EXPECT_EQ(QString(actual).toStdString(), QString(expected).toStdString())
