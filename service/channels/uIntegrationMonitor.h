// The shop platform channel: TIntegrationMonitor, the worker "IntegrationMonitor", runs the
// poll of its TAtomStore every Interval seconds. A poll checks the login at the shop, reports
// the receipt numbers of the shop's printed and failed documents, then fetches the orders
// that still need a receipt and hands them to the job sink as one receipt document
// (source 7, each order's receipt id "atom" + its order id).
#pragma once

#include "core/ZulLocked.h"
#include "framework/ZulThread.h"
#include "service/channels/uAtomApi.h"
#include "service/channels/uAtomOrders.h"
#include "service/channels/uZulChannel.h"
#include "service/queue/uZulFetchedJobs.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

class TIntegrationMonitor;

// What a poll uses; it takes a copy at its start.
struct TAtomStoreSettings
{
    QString Host;      // the shop's address
    QString UserName;  // API login
    QString Password;  // API password
    int64_t OrderID = 0;  // orders are asked for from this id on
    // Values that replace what the shop's WSDL says; empty ones are read from it.
    TAtomBinding Binding;
};

class TAtomStore : public TObject
{
public:
    // The store of lOwner, handing its jobs through lImportFolder to lSink; both outlive it.
    // Of the hooks it uses Database and Log.
    TAtomStore(TIntegrationMonitor *lOwner, IZulJobSink &lSink, TZulChannelHooks lHooks, const QString &lImportFolder);

    TAtomStoreSettings Settings() const { return fSettings.Get(); }
    void setSettings(const TAtomStoreSettings &lSettings) { fSettings.Set(lSettings); }
    bool Enabled() const { return fEnabled.load(); }
    // Switches the owner on with the store (switching the store off leaves the owner running
    // idle), then logs " *** AtomStore: Enabled" or " *** AtomStore: Disabled" when the value
    // changes.
    void setEnabled(bool lEnabled);

    // One poll; nothing while disabled. Never raises: errors go to the main log.
    void RunLoop();

    // The WSDL address of a shop address: "http://" put in front when it does not start with
    // "http", "/" at the end when missing, then "atom_api/wsdl/atom_api".
    static QString WsdlURL(const QString &lHost);

private:
    void reportReceiptNumbers(TAtomApiPort &lPort, const TAtomAuth &lAuth);
    void takeOrders(const QString &lAnswer);
    QList<TAtomOrder> newOrders(const QList<TAtomOrder> &lOrders);
    [[nodiscard]] int32_t handOn(const QList<TAtomOrder> &lOrders, QString &lError);
    void log(const QString &lLine) const;

    TIntegrationMonitor *fOwner;
    IZulJobSink &fSink;
    const TZulFetchedJobs fJobs;
    TZulChannelHooks fHooks;
    // The framework's web client with time-outs and a size bound, given up when the owner ends.
    TAtomTransport fTransport;
    TZulLocked<TAtomStoreSettings> fSettings;
    std::atomic<bool> fEnabled{false};
    // Orders the job queue refused, by order id, with the digest of the content refused: the
    // same content is not handed on again while the shop keeps listing it.
    QHash<QString, QByteArray> fRefused;
    // Rows of orders the document pool refused that were logged and are not confirmed by the
    // shop yet: each refusal is logged once, however often its report is sent.
    QSet<QString> fLoggedFailures;
};

class TIntegrationMonitor : public TZulThread, public IZulChannel
{
public:
    // The worker "IntegrationMonitor", disabled, running its store's poll as its loop
    // handler; jobs go through lImportFolder to lSink, which must outlive it. Unless
    // lCreateSuspended it starts with the main thread's event loop.
    TIntegrationMonitor(TObject *lOwner, IZulJobSink &lSink, TZulChannelHooks lHooks, const QString &lImportFolder,
                        bool lCreateSuspended = false);
    ~TIntegrationMonitor() override;

    TAtomStore &AtomStore() { return *fAtomStore; }
    // Switches the worker when the value changes.
    void setEnabled(bool lEnabled);

    // ---- The channel (IZulChannel) ----------------------------------------------------
    TZulThread &Worker() override { return *this; }
    // Host, login, password and order id from the AtomStoreMonitor settings, and the values
    // that replace the WSDL's.
    void Configure(const TCONFIG &lConfig) override;
    // The worker is switched off first, then the store by the setting.
    void Switch(bool lOn) override;

private:
    std::unique_ptr<TAtomStore> fAtomStore;
};
