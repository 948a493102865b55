// The passwords that authorise a channel for the guarded commands.
#include "service/commands/uZulCommandCall.h"

namespace {

// A wrong password breaks off the script it came in, and so does the built-in password
// from a peer on another machine. The password is the whole text after the name: brackets
// in it are characters of the password, not a named block.
bool authorise(TZulCommandCall &lCall, TZulPassword lBy)
{
    switch (ZulCheckPassword(lCall.Line.WholeArgumentText(), lCall.Host.CommandPassword(), lCall.Session.LocalPeer())) {
    case TZulPasswordCheck::Wrong:
        lCall.Error(4, QStringLiteral("Niepoprawne hasło!"));
        return true;
    case TZulPasswordCheck::BuiltInFromAfar:
        lCall.Error(4, QStringLiteral("Hasło domyślne działa tylko na tym komputerze: ustaw własne hasło (TCPServerPass)!"));
        return true;
    case TZulPasswordCheck::Accepted:
        break;
    }
    lCall.Session.setAuthorized(lBy);
    lCall.Ok();
    return false;
}

bool authoriseChannel(TZulCommandCall &lCall)
{
    return authorise(lCall, TZulPassword::Channel);
}

bool authoriseService(TZulCommandCall &lCall)
{
    return authorise(lCall, TZulPassword::Service);
}

// PASSWORDZUL takes the configured password too: the fixed service password is only its
// default, so a password of the user's own closes the built-in one.
const TZulCommandEntry kCommands[] = {
    {"PASSWORD", TZulCommandGuard::None, &authoriseChannel, "authorises the channel: password", true},
    {"PASSWORDZUL", TZulCommandGuard::None, &authoriseService, "authorises the channel: service password", true},
};

} // namespace

std::span<const TZulCommandEntry> ZulAccessCommands()
{
    return kCommands;
}
