// The network clients a script reaches: TZulRest, the HTTP client, and TZulFTP, the FTP/SFTP
// client with the TFileInfo entries of its listings and its state notices (OnStateEvent). The clients keep their own rules under
// the script: certificates checked, passwords kept out of the logs, time-outs on every call.

#include "framework/script/ZulPascalSurfaceAreas.h"

#include "framework/ZulFTP.h"
#include "framework/ZulRest.h"
#include "framework/script/ZulPascalBind.h"
#include "script/ZulScriptContext.h"
#include "script/ZulScriptEngine.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

// A client's call in progress is given up when the program ends, as the script is stopped then
// too and cannot get past the call on its own.
std::function<bool()> stoppedWithTheScript()
{
    return [stops = TScriptContext::stopCount()] { return TScriptContext::stopCount() != stops; };
}

// A TZulRest of the script: its Headers and Parameters are TStringList objects the script
// fills, handed to the client before every call.
struct TZulScriptRest : TZulRest
{
    TScriptValue HeadersHandle = TScriptValue::object(new TZulScriptStrings, ZulScriptClassOf<TZulScriptStrings>, true);
    TScriptValue ParametersHandle =
        TScriptValue::object(new TZulScriptStrings, ZulScriptClassOf<TZulScriptStrings>, true);

    TZulScriptRest() { Stopping = stoppedWithTheScript(); }

    // A call may take long: the script stops at its end when it was stopped meanwhile (a call
    // the stop gave up answers no answer).
    static QString checked(const QString &lAnswer)
    {
        if (TScriptContext *context = TScriptContext::running())
            context->pollNow();
        return lAnswer;
    }

    static QStringList &items(const TScriptValue &lHandle)
    {
        return static_cast<TZulScriptStrings *>(lHandle.rawObject()->instance)->Items;
    }
    void takeLists()
    {
        Headers = items(HeadersHandle);
        Parameters = items(ParametersHandle);
    }
    QString ScriptGet(const QString &lURL, const QString &lPOST, const QString &lMethod, const QString &lContent,
                      const QString &lAddURL)
    {
        takeLists();
        return checked(Get(lURL, lPOST, lMethod, lContent, lAddURL));
    }
    QString ScriptGetFile(const QString &lURL, const QString &lSaveTo, const QString &lPOST, const QString &lMethod)
    {
        takeLists();
        return checked(GetFile(lURL, lSaveTo, lPOST, lMethod));
    }
    // SGET's client with the defaults is the script's too, so it is given up as the others.
    static QString ScriptSGET(const QString &lURL, const QString &lPost)
    {
        TZulScriptRest rest;
        return checked(rest.Get(lURL, lPost, QStringLiteral("POST"), {}, {}));
    }
};

template <QString TZulRest::*Field>
void addText(TScriptClass &c, const char *lName)
{
    ZulBindField<TZulRest, QString>(c, QString::fromLatin1(lName), Field);
}

void addRest(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TZulRest"));
    ZulScriptClassOf<TZulScriptRest> = &c;
    const TScriptClass *cls = &c;
    c.constructor(QStringLiteral("Create"), {0, 0},
                  [cls](TScriptArgs &) { return TScriptValue::object(new TZulScriptRest, cls, true); });
    ZulBindDestructor<TZulScriptRest>(c);
    addText<&TZulRest::Browser>(c, "Browser");
    addText<&TZulRest::RequestAccept>(c, "RequestAccept");
    addText<&TZulRest::RequestAcceptLanguage>(c, "RequestAcceptLanguage");
    addText<&TZulRest::RequestContentType>(c, "RequestContentType");
    addText<&TZulRest::CAFile>(c, "CAFile");
    ZulBindProperty<&TZulRest::ProxyList, &TZulRest::setProxyList>(c, QStringLiteral("ProxyList"));
    c.property(QStringLiteral("Headers"), 0, [](void *p, TScriptArgs &) {
        return static_cast<TZulScriptRest *>(p)->HeadersHandle;
    });
    c.property(QStringLiteral("Parameters"), 0, [](void *p, TScriptArgs &) {
        return static_cast<TZulScriptRest *>(p)->ParametersHandle;
    });
    ZulBindMethod<&TZulScriptRest::ScriptGet>(c, QStringLiteral("Get"));
    ZulBindMethod<&TZulScriptRest::ScriptGetFile>(c, QStringLiteral("GetFile"));
    ZulBindMethod<&TZulRest::GetAuth10RequestString>(c, QStringLiteral("GetAuth10RequestString"));
    ZulBindMethod<&TZulRest::GetAuth10AccessTokenString>(c, QStringLiteral("GetAuth10AccessTokenString"));
    ZulBindClassFunction<&TZulScriptRest::ScriptSGET>(c, QStringLiteral("SGET"));
    ZulBindClassFunction<&TZulRest::DecodeAuth10Request>(c, QStringLiteral("DecodeAuth10Request"));
    ZulBindClassFunction<&TZulRest::DecodeAuth10AccessToken>(c, QStringLiteral("DecodeAuth10AccessToken"));
    ZulBindClassFunction<&TZulRest::urlEncodeRFC3986>(c, QStringLiteral("urlEncodeRFC3986"));
    ZulBindClassFunction<&TZulRest::urlDecodeRFC3986>(c, QStringLiteral("urlDecodeRFC3986"));
    ZulBindClassFunction<&TZulRest::urlEncodeParam>(c, QStringLiteral("urlEncodeParam"));
}

// ---- FTP -----------------------------------------------------------------------------------

// A TZulFTP of the script. Its OnStateEvent calls the script's routine (Sender, Cmd, Param1,
// Param2, Param3); the notices come from inside a transfer, so a routine that fails is not
// called again and its error is raised once the call that sent the notice returns.
struct TZulScriptFTP : TZulFTP
{
    TScriptValue OnState;
    std::optional<TScriptError> HandlerError;

    TZulScriptFTP() { Stopping = stoppedWithTheScript(); }

    // The handler hears nothing of the client going away: its script may be going too.
    ~TZulScriptFTP() { OnStateEvent = nullptr; }

    void setOnState(const TScriptValue &lHandler)
    {
        OnState = lHandler;
        OnStateEvent = nullptr;
        if (!OnState.isEmpty())
            OnStateEvent = [this](TZulFTP *, const QString &lCmd, const QString &lParam1, int64_t lParam2,
                                  int64_t lParam3) { callHandler(lCmd, lParam1, lParam2, lParam3); };
    }
    void callHandler(const QString &lCmd, const QString &lParam1, int64_t lParam2, int64_t lParam3)
    {
        if (HandlerError)
            return;
        TScriptValue result;
        TScriptError error;
        const std::vector<TScriptValue> args{TScriptValue::object(this, ZulScriptClassOf<TZulScriptFTP>),
                                             TScriptValue(lCmd), TScriptValue(lParam1), TScriptValue(lParam2),
                                             TScriptValue(lParam3)};
        if (TScriptEngine::callReference(OnState, args, result, &error) == TScriptCallResult::Failed)
            HandlerError = error;
    }
    void raiseHandlerError()
    {
        if (!HandlerError)
            return;
        const TScriptError error = *std::exchange(HandlerError, std::nullopt);
        throw TScriptValueError(error.className.isEmpty() ? QStringLiteral("Exception") : error.className,
                                error.message);
    }
    bool ScriptSaveLinesToFile(const QString &lName, QStringList &L) { return SaveLinesToFile(lName, L); }
};

// The entries of the last folder read, copied when the script asks for them: a listing the
// script keeps stays valid after the client reads another folder or is freed.
struct TZulScriptFileInfos
{
    std::vector<TFileInfo> entries;

    int32_t Count() const { return int32_t(entries.size()); }
    TFileInfo *Item(int32_t lIndex) const
    {
        if (lIndex < 0 || lIndex >= Count())
            throw TScriptValueError(QStringLiteral("EListError"),
                                    QStringLiteral("List index out of bounds (%1)").arg(lIndex));
        return new TFileInfo(entries[size_t(lIndex)]);
    }
};

TScriptValue fileInfos(const TZulFTP &lFTP)
{
    auto *infos = new TZulScriptFileInfos;
    for (int32_t i = 0; i < lFTP.Items().Count(); ++i)
        infos->entries.push_back(*lFTP.Items().getItem(i));
    return TScriptValue::object(infos, ZulScriptClassOf<TZulScriptFileInfos>, true);
}

void addFileInfo(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TFileInfo"));
    ZulScriptClassOf<TFileInfo> = &c;
    ZulBindDestructor<TFileInfo>(c);
    const std::pair<const char *, QString TFileInfo::*> texts[] = {
        {"name", &TFileInfo::name},   {"month", &TFileInfo::month},           {"day", &TFileInfo::day},
        {"timeoryear", &TFileInfo::timeoryear}, {"owner", &TFileInfo::owner}, {"group", &TFileInfo::group},
        {"permission", &TFileInfo::permission}, {"unknown", &TFileInfo::unknown}};
    for (const auto &[name, field] : texts)
        ZulBindField(c, QString::fromLatin1(name), field);
    ZulBindField(c, QStringLiteral("isdir"), &TFileInfo::isdir);
    ZulBindField(c, QStringLiteral("size"), &TFileInfo::size);
    ZulBindField(c, QStringLiteral("dt"), &TFileInfo::dt);

    TScriptClass &list = lib.addClass(QStringLiteral("TFileInfoList"));
    ZulScriptClassOf<TZulScriptFileInfos> = &list;
    ZulBindDestructor<TZulScriptFileInfos>(list);
    ZulBindProperty<&TZulScriptFileInfos::Count>(list, QStringLiteral("Count"));
    list.property(
        QStringLiteral("Items"), 1,
        [](void *p, TScriptArgs &a) {
            return TScriptValue::object(static_cast<TZulScriptFileInfos *>(p)->Item(int32_t(a[0].toInt())),
                                        ZulScriptClassOf<TFileInfo>, true);
        },
        {}, true);
}

// A call of the client, followed by the error of a state handler that failed during it.
template <auto M>
void bindCall(TScriptClass &c, const QString &lName)
{
    c.method(lName, ZulPascalBind::signatureOf<decltype(M)>(), [call = ZulScriptMethod<M>()](void *p, TScriptArgs &a) {
        auto &ftp = *static_cast<TZulScriptFTP *>(p);
        ftp.HandlerError.reset();
        TScriptValue result = call(p, a);
        ftp.raiseHandlerError();
        return result;
    });
}

void addFTPCalls(TScriptClass &c)
{
    bindCall<&TZulFTP::Connect>(c, QStringLiteral("Connect"));
    bindCall<&TZulFTP::Connected>(c, QStringLiteral("Connected"));
    bindCall<&TZulFTP::Disconnect>(c, QStringLiteral("Disconnect"));
    bindCall<&TZulFTP::ChangeDir>(c, QStringLiteral("ChangeDir"));
    bindCall<&TZulFTP::ChangeDirUp>(c, QStringLiteral("ChangeDirUp"));
    bindCall<&TZulFTP::CurrentDir>(c, QStringLiteral("CurrentDir"));
    bindCall<&TZulFTP::CreateFolder>(c, QStringLiteral("CreateFolder"));
    bindCall<&TZulFTP::ForceDirectories>(c, QStringLiteral("ForceDirectories"));
    bindCall<&TZulFTP::DeleteDir>(c, QStringLiteral("DeleteDir"));
    bindCall<&TZulFTP::DeleteFile>(c, QStringLiteral("DeleteFile"));
    bindCall<&TZulFTP::RenameFile>(c, QStringLiteral("RenameFile"));
    bindCall<&TZulFTP::RenameDirectory>(c, QStringLiteral("RenameDirectory"));
    bindCall<&TZulFTP::Noop>(c, QStringLiteral("Noop"));
    bindCall<&TZulFTP::SendFile>(c, QStringLiteral("SendFile"));
    bindCall<&TZulFTP::GetFile>(c, QStringLiteral("GetFile"));
    bindCall<&TZulFTP::FileExists>(c, QStringLiteral("FileExists"));
    bindCall<&TZulFTP::DirectoryExists>(c, QStringLiteral("DirectoryExists"));
    bindCall<&TZulFTP::ListFiles>(c, QStringLiteral("ListFiles"));
    bindCall<&TZulFTP::LoadLinesFromFile>(c, QStringLiteral("LoadLinesFromFile"));
    bindCall<&TZulScriptFTP::ScriptSaveLinesToFile>(c, QStringLiteral("SaveLinesToFile"));
}

void addFTP(TScriptLibrary &lib)
{
    addFileInfo(lib);
    TScriptClass &c = lib.addClass(QStringLiteral("TZulFTP"));
    ZulScriptClassOf<TZulScriptFTP> = &c;
    const TScriptClass *cls = &c;
    c.constructor(QStringLiteral("Create"), {0, 0},
                  [cls](TScriptArgs &) { return TScriptValue::object(new TZulScriptFTP, cls, true); });
    ZulBindDestructor<TZulScriptFTP>(c);
    addFTPCalls(c);
    ZulBindField<TZulFTP, bool>(c, QStringLiteral("RaiseError"), &TZulFTP::RaiseError);
    ZulBindField<TZulFTP, QString>(c, QStringLiteral("DataFTP"), &TZulFTP::DataFTP);
    ZulBindField<TZulFTP, QString>(c, QStringLiteral("KeyFile"), &TZulFTP::KeyFile);
    ZulBindField<TZulFTP, QString>(c, QStringLiteral("KeyPassphrase"), &TZulFTP::KeyPassphrase);
    ZulBindField<TZulFTP, QString>(c, QStringLiteral("CAFile"), &TZulFTP::CAFile);
    ZulBindProperty<&TZulFTP::LastError>(c, QStringLiteral("LastError"));
    c.event(
        QStringLiteral("OnStateEvent"), [](void *p, TScriptArgs &) { return static_cast<TZulScriptFTP *>(p)->OnState; },
        [](void *p, TScriptArgs &, const TScriptValue &v) { static_cast<TZulScriptFTP *>(p)->setOnState(v); });
    c.property(QStringLiteral("items"), 0,
               [](void *p, TScriptArgs &) { return fileInfos(*static_cast<TZulScriptFTP *>(p)); });
}

} // namespace

void ZulPascalSurfaceNet(TScriptLibrary &lib)
{
    addRest(lib);
    addFTP(lib);
}
