// TXMLMonitor, the polled job addresses channel: a worker that, for each of up to three web
// addresses of other programs, first posts the results of the finished documents that came
// from that address, then asks it for new jobs ("getreceipts") and hands the receipt
// document it answers to the job sink (source 3, the address's number as XML source).
#pragma once

#include "core/ZulLocked.h"
#include "framework/ZulThread.h"
#include "framework/ZulWebClient.h"
#include "service/channels/uZulChannel.h"
#include "service/queue/uZulFetchedJobs.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>

// One job address with its credentials.
struct TXMLMonitorAddress
{
    QString URL;  // empty: skipped
    QString Login;
    QString Pass;
    QString Token;  // used with AuthMethod 1
};

// What the channel's polls use; a poll takes a copy at its start.
struct TXMLMonitorSettings
{
    std::array<TXMLMonitorAddress, 3> Addresses;
    // 0: Basic authentication when a login is given; 1: login and password, or else the
    // token, as form fields; other values: no credentials.
    int32_t AuthMethod = 0;
    // With InField set, the job request carries the single field InField = InParams;
    // otherwise InParams holds extra fields of both requests as "name=value" pairs split at ";".
    QString InField;
    QString InParams;
    // With OutField set, the report carries the single field OutField whose value is
    // OutParams with "{%RESULT%}" replaced by the report's receipt lines.
    QString OutField;
    QString OutParams;
    // A printed document is reported with status 1 instead of 2.
    bool OldStatusVersion = false;
};

class TXMLMonitor : public TZulThread, public IZulChannel
{
public:
    // The worker "XMLMonitor", disabled, with URLPoll as its loop handler, handing its jobs
    // through lImportFolder to lSink, which must outlive it. Of the hooks it uses Database
    // (results are reported only with one), Log and LowLog. Unless lCreateSuspended it starts
    // with the main thread's event loop.
    TXMLMonitor(TObject *lOwner, IZulJobSink &lSink, TZulChannelHooks lHooks, const QString &lImportFolder,
                bool lCreateSuspended = false);
    ~TXMLMonitor() override;

    // Any thread; the next poll uses new values.
    TXMLMonitorSettings Settings() const { return fSettings.Get(); }
    void setSettings(const TXMLMonitorSettings &lSettings) { fSettings.Set(lSettings); }
    // Nothing when the value does not change; otherwise logs " *** XMLMonitor: Enabled",
    // or " *** XMLMonitor: Disabled" when a running channel is switched off, then switches
    // the worker.
    void setEnabled(bool lEnabled);
    // The database its results are read from and marked in; null without one.
    TQamDatabase *DB() const { return fHooks.Database ? fHooks.Database() : nullptr; }

    // ---- The channel (IZulChannel) ----------------------------------------------------
    TZulThread &Worker() override { return *this; }
    // The addresses, logins and passwords from XMLMonitorURL1..3, Interval from Frequency.
    void Configure(const TCONFIG &lConfig) override;
    void Switch(bool lOn) override { setEnabled(lOn); }

    // One poll: for each address that is set, in order, its results are reported, then its
    // jobs requested. Never raises: errors go to the main log.
    void URLPoll();
    // Asks address lIndex (1 to 3) for jobs and hands the answer to the sink; true when a
    // job row was stored.
    bool RequestReceipts(int32_t lIndex, const TXMLMonitorSettings &lSettings);
    // Posts the results of the finished, unreported documents of address lIndex; true when
    // the address accepted them (they are then marked reported).
    bool ReportResults(int32_t lIndex, const TXMLMonitorSettings &lSettings);

    // Whether an answer to a report accepts it: "ok" in any case, "1", a text containing
    // "<root>ok</root>" in any case, or an XML document whose root element's text is "ok".
    [[nodiscard]] static bool ReportAccepted(const QString &lAnswer);
    // The address with "http://" put in front when it names no scheme.
    static QString AddressURL(const QString &lAddress);

    // The largest answer taken; a longer one fails as an error.
    static constexpr qsizetype kMaxAnswerBytes = qsizetype(32) << 20;

private:
    TZulWebAnswer post(const QString &lURL, TZulWebForm lForm, const TXMLMonitorAddress &lAddress,
                       int32_t lAuthMethod);
    [[nodiscard]] bool localAnswer(const QString &lAddress, QString &lAnswer) const;
    [[nodiscard]] bool queueAnswer(int32_t lIndex, const QString &lAnswer);
    void log(const QString &lLine) const;
    void lowLog(const QString &lLine) const;

    IZulJobSink &fSink;
    const TZulFetchedJobs fJobs;
    TZulChannelHooks fHooks;
    TZulLocked<TXMLMonitorSettings> fSettings;
    // The channel's client, one for all requests: cookies kept, TLS 1.0 to 1.2, an HTTP error
    // status an answer like any other. Own thread only.
    TZulWebClient fClient;
};
