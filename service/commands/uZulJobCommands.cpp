// The job tables' commands, XML jobs handed in as a line, the card-transaction log.
#include "uZulCommandCall.h"

std::span<const TZulCommandEntry> ZulJobCommands()
{
    return {};
}
