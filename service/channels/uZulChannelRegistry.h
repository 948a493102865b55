// The channel registry: every integration channel listed once, with its name, the settings
// switch that turns it on, the command-line switch and program-definition element that
// override that switch, and the factory that makes it. The settings reader and writer, the
// command-line switches and the channel start-up read this list, so a channel is added here
// (and its switch field, with its default, in TCONFIG) and nowhere else.
#pragma once

#include "service/channels/uZulChannel.h"

#include <QList>
#include <QString>

#include <functional>

struct TZulChannelEntry
{
    using TFactory = std::function<IZulChannel *(const TZulChannelNeeds &lNeeds)>;

    QString Name;                     // the channel's name in the main log
    QString SettingsKey;              // the key of section "Settings" that switches it on
    bool TCONFIG::*Switch = nullptr;  // the settings field the key fills
    QString CommandSwitch;            // the command-line switch overriding it for a run; empty: none
    QString CommandHelp;              // that switch's help line
    QString ProgramElement;           // the program definition's element that can switch it off
    bool OffUnderFileSwitch = true;   // switched off for a run given the switch "file"
    TFactory Make;                    // makes the channel
};

// The channels in start-up order: folder, FTP, HTTP server, TCP server, polled job
// addresses, gate, shop.
const QList<TZulChannelEntry> &ZulChannels();
