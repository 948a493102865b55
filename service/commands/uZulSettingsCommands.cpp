// The settings file's commands.
#include "uZulCommandCall.h"

std::span<const TZulCommandEntry> ZulSettingsCommands()
{
    return {};
}
