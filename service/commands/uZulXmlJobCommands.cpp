// XMLDATA: a job handed in as one command line.
#include "uZulCommandCall.h"

std::span<const TZulCommandEntry> ZulXmlJobCommands()
{
    return {};
}
