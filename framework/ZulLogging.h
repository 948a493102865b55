// The logging categories of the framework, each declared here once: "zul.framework" for the
// application, its threads, files and network clients, "zul.framework.script" for the
// scripts of the windows, "zul.framework.forms" for the windows.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcZulFramework)
Q_DECLARE_LOGGING_CATEGORY(lcZulFrameworkScript)
Q_DECLARE_LOGGING_CATEGORY(lcZulFrameworkForms)
