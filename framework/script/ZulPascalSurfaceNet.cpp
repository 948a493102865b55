// The network clients a script reaches: TZulRest, the HTTP client, and TZulFTP, the FTP/SFTP
// client with the TFileInfo entries of its listings. The clients keep their own rules under
// the script: certificates checked, passwords kept out of the logs, time-outs on every call.

#include "framework/script/ZulPascalSurfaceAreas.h"

#include "framework/ZulFTP.h"
#include "framework/ZulRest.h"
#include "framework/script/ZulPascalBind.h"

#include <utility>
#include <vector>

namespace {

// A TZulRest of the script: its Headers and Parameters are TStringList objects the script
// fills, handed to the client before every call.
struct TZulScriptRest : TZulRest
{
    TScriptValue HeadersHandle = TScriptValue::object(new TZulScriptStrings, ZulScriptClassOf<TZulScriptStrings>, true);
    TScriptValue ParametersHandle =
        TScriptValue::object(new TZulScriptStrings, ZulScriptClassOf<TZulScriptStrings>, true);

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
        return Get(lURL, lPOST, lMethod, lContent, lAddURL);
    }
    QString ScriptGetFile(const QString &lURL, const QString &lSaveTo, const QString &lPOST, const QString &lMethod)
    {
        takeLists();
        return GetFile(lURL, lSaveTo, lPOST, lMethod);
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
    ZulBindClassFunction<&TZulRest::SGET>(c, QStringLiteral("SGET"));
    ZulBindClassFunction<&TZulRest::DecodeAuth10Request>(c, QStringLiteral("DecodeAuth10Request"));
    ZulBindClassFunction<&TZulRest::DecodeAuth10AccessToken>(c, QStringLiteral("DecodeAuth10AccessToken"));
    ZulBindClassFunction<&TZulRest::urlEncodeRFC3986>(c, QStringLiteral("urlEncodeRFC3986"));
    ZulBindClassFunction<&TZulRest::urlDecodeRFC3986>(c, QStringLiteral("urlDecodeRFC3986"));
    ZulBindClassFunction<&TZulRest::urlEncodeParam>(c, QStringLiteral("urlEncodeParam"));
}

// ---- FTP -----------------------------------------------------------------------------------

struct TZulScriptFTP : TZulFTP
{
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

void addFTPCalls(TScriptClass &c)
{
    ZulBindMethod<&TZulFTP::Connect>(c, QStringLiteral("Connect"));
    ZulBindMethod<&TZulFTP::Connected>(c, QStringLiteral("Connected"));
    ZulBindMethod<&TZulFTP::Disconnect>(c, QStringLiteral("Disconnect"));
    ZulBindMethod<&TZulFTP::ChangeDir>(c, QStringLiteral("ChangeDir"));
    ZulBindMethod<&TZulFTP::ChangeDirUp>(c, QStringLiteral("ChangeDirUp"));
    ZulBindMethod<&TZulFTP::CurrentDir>(c, QStringLiteral("CurrentDir"));
    ZulBindMethod<&TZulFTP::CreateFolder>(c, QStringLiteral("CreateFolder"));
    ZulBindMethod<&TZulFTP::ForceDirectories>(c, QStringLiteral("ForceDirectories"));
    ZulBindMethod<&TZulFTP::DeleteDir>(c, QStringLiteral("DeleteDir"));
    ZulBindMethod<&TZulFTP::DeleteFile>(c, QStringLiteral("DeleteFile"));
    ZulBindMethod<&TZulFTP::RenameFile>(c, QStringLiteral("RenameFile"));
    ZulBindMethod<&TZulFTP::RenameDirectory>(c, QStringLiteral("RenameDirectory"));
    ZulBindMethod<&TZulFTP::Noop>(c, QStringLiteral("Noop"));
    ZulBindMethod<&TZulFTP::SendFile>(c, QStringLiteral("SendFile"));
    ZulBindMethod<&TZulFTP::GetFile>(c, QStringLiteral("GetFile"));
    ZulBindMethod<&TZulFTP::FileExists>(c, QStringLiteral("FileExists"));
    ZulBindMethod<&TZulFTP::DirectoryExists>(c, QStringLiteral("DirectoryExists"));
    ZulBindMethod<&TZulFTP::ListFiles>(c, QStringLiteral("ListFiles"));
    ZulBindMethod<&TZulFTP::LoadLinesFromFile>(c, QStringLiteral("LoadLinesFromFile"));
    ZulBindMethod<&TZulScriptFTP::ScriptSaveLinesToFile>(c, QStringLiteral("SaveLinesToFile"));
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
    c.property(QStringLiteral("items"), 0,
               [](void *p, TScriptArgs &) { return fileInfos(*static_cast<TZulScriptFTP *>(p)); });
}

} // namespace

void ZulPascalSurfaceNet(TScriptLibrary &lib)
{
    addRest(lib);
    addFTP(lib);
}
