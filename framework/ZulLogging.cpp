#include "framework/ZulLogging.h"

Q_LOGGING_CATEGORY(lcZulFramework, "zul.framework")
Q_LOGGING_CATEGORY(lcZulFrameworkScript, "zul.framework.script")
Q_LOGGING_CATEGORY(lcZulFrameworkForms, "zul.framework.forms")
