// The passwords that authorise a channel for the guarded commands.
#include "uZulCommandCall.h"

namespace {

// A wrong password breaks off the script it came in. The password is the whole text after
// the name: brackets in it are characters of the password, not a named block.
bool authorise(TZulCommandCall &lCall)
{
    if (lCall.Line.WholeArgumentText() != lCall.Host.CommandPassword()) {
        lCall.Error(4, QStringLiteral("Niepoprawne hasło!"));
        return true;
    }
    lCall.Session.setAuthorized();
    lCall.Ok();
    return false;
}

// PASSWORDZUL takes the configured password too: the fixed service password is only its
// default, so a password of the user's own closes the built-in one.
const TZulCommandEntry kCommands[] = {
    {"PASSWORD", TZulCommandGuard::None, &authorise, "authorises the channel: password", true},
    {"PASSWORDZUL", TZulCommandGuard::None, &authorise, "authorises the channel: service password", true},
};

} // namespace

std::span<const TZulCommandEntry> ZulAccessCommands()
{
    return kCommands;
}
