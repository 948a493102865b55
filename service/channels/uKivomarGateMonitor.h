// TKVGateMonitor, the gate channel: a worker that fetches the receipt documents other
// programs leave for this installation at the maker's job gate, hands them to the job sink
// (source 9, the gate's id of each document as its sender reference), and posts the result
// of each finished gate document back to the gate.
#pragma once

#include "core/ZulLocked.h"
#include "framework/ZulThread.h"
#include "framework/ZulWebClient.h"
#include "service/channels/uZulChannel.h"
#include "service/queue/uZulFetchedJobs.h"

#include <QString>


class TKVGateMonitor : public TZulThread, public IZulChannel
{
public:
    // The gate service's address.
    static const QString kDefaultGateURL;

    // The worker "KivomarGateMonitor", disabled, with GatePoll as its loop handler, handing
    // its jobs through lImportFolder to lSink, which must outlive it. Of the hooks it uses
    // Database (results), Log, LowLog and HomeCaption (sent with the list request). Unless
    // lCreateSuspended it starts with the main thread's event loop.
    TKVGateMonitor(TObject *lOwner, IZulJobSink &lSink, TZulChannelHooks lHooks, const QString &lImportFolder,
                   bool lCreateSuspended = false);
    ~TKVGateMonitor() override;

    // The installation's gate key; no poll runs while it is empty. Any thread.
    QString Key() const { return fKey.Get(); }
    void setKey(const QString &lKey) { fKey.Set(lKey); }
    // The gate's address without a trailing "/" (kDefaultGateURL unless set). Any thread.
    QString GateURL() const { return fGateURL.Get(); }
    void setGateURL(const QString &lURL) { fGateURL.Set(lURL); }
    // Nothing when the value does not change; otherwise logs " *** KVGateMonitor: Enabled",
    // or " *** KVGateMonitor: Disabled" when a running channel is switched off, then
    // switches the worker.
    void setEnabled(bool lEnabled);
    // The database its results are read from and marked in; null without one.
    TQamDatabase *DB() const { return fHooks.Database ? fHooks.Database() : nullptr; }

    // ---- The channel (IZulChannel) ----------------------------------------------------
    TZulThread &Worker() override { return *this; }
    // Key from KVGateMonitorKey, the gate's address from KVGateMonitorURL (kDefaultGateURL
    // when empty), Interval from KVGateMonitorFreq.
    void Configure(const TCONFIG &lConfig) override;
    void Switch(bool lOn) override { setEnabled(lOn); }

    // A new key from the gate: the rest of an answer starting with "+OK#", else empty (an
    // error logged).
    QString genKey();

    // One poll, when the key is set: the results first (GateReport), then the waiting
    // documents (GateList). Never raises.
    void GatePoll();
    // Posts the result of each printed or finally failed gate document not yet reported;
    // a document the gate acknowledges with "+OK" is marked sent, any other stays for the
    // next poll.
    void GateReport();
    // Fetches the waiting documents and hands each to the sink, then runs the stored jobs.
    void GateList();

private:
    TZulWebForm reportFields(const class TQamTable &lRow, int32_t lStatus) const;
    void takeItems(const QString &lAnswer, int32_t &lTaken);
    void takeItem(const QByteArray &lBase64, int32_t lGateId);
    void log(const QString &lLine) const;

    [[nodiscard]] QString get(const QString &lURL);
    [[nodiscard]] QString post(const QString &lURL, const TZulWebForm &lForm);

    IZulJobSink &fSink;
    const TZulFetchedJobs fJobs;
    TZulChannelHooks fHooks;
    TZulLocked<QString> fKey;
    TZulLocked<QString> fGateURL{kDefaultGateURL};
    // The gate's client: cookies kept between requests, TLS 1.0 to 1.2, an error status
    // answered with its body; an answer larger than the longest a list of jobs may be is
    // given up. Own thread only.
    TZulWebClient fClient;
};
