// The core classes a script sees: the null object, the interpreter, the application
// object's class (the application base object's come from ZulAppSurface), TZulUtils,
// TZulCrypt, the settings file TIniFile, the string list, TList and the engine class
// TatScripter.

#include "framework/script/ZulPascalSurfaceAreas.h"

#include "framework/ZulBaseApp.h"
#include "core/ZulCrypt.h"
#include "core/ZulIniFiles.h"
#include "framework/script/ZulPascal.h"
#include "framework/script/ZulPascalBind.h"
#include "framework/script/ZulPascalSelf.h"
#include "core/ZulUtils.h"

// A class function bound under the C++ name; the arguments after the name are a minimum count.
#define ZUL_CLASS_FUNCTION(cls, C, N, ...) ZulBindClassFunction<&C::N>(cls, QStringLiteral(#N) __VA_OPT__(, ) __VA_ARGS__)
#define ZUL_METHOD(cls, C, N, ...) ZulBindMethod<&C::N>(cls, QStringLiteral(#N) __VA_OPT__(, ) __VA_ARGS__)

namespace {

void addUtilsNumbers(TScriptClass &c)
{
    ZUL_CLASS_FUNCTION(c, TZulUtils, RoundCorrect);
    ZUL_CLASS_FUNCTION(c, TZulUtils, CorrectD2S, 1);
    ZUL_CLASS_FUNCTION(c, TZulUtils, CorrectS2D, 1);
    ZUL_CLASS_FUNCTION(c, TZulUtils, CorrectS2S, 1);
    ZUL_CLASS_FUNCTION(c, TZulUtils, CorrectD2D, 1);
    ZUL_CLASS_FUNCTION(c, TZulUtils, CorrectDS2S, 1);
    ZUL_CLASS_FUNCTION(c, TZulUtils, CorrectDDS2S, 1);
    ZUL_CLASS_FUNCTION(c, TZulUtils, CorrectIS2S);
    ZUL_CLASS_FUNCTION(c, TZulUtils, CleanInt);
    ZUL_CLASS_FUNCTION(c, TZulUtils, CleanDDInt);
    ZUL_CLASS_FUNCTION(c, TZulUtils, S2Currency);
    ZUL_CLASS_FUNCTION(c, TZulUtils, D2Currency);
    ZUL_CLASS_FUNCTION(c, TZulUtils, TestDDValue, 3);
    ZUL_CLASS_FUNCTION(c, TZulUtils, StrFormat);
    ZUL_CLASS_FUNCTION(c, TZulUtils, I2S);
    ZUL_CLASS_FUNCTION(c, TZulUtils, S2I, 1);
    ZUL_CLASS_FUNCTION(c, TZulUtils, S2B);
    ZUL_CLASS_FUNCTION(c, TZulUtils, BoolToStr);
    ZUL_CLASS_FUNCTION(c, TZulUtils, IntToStrFill);
    ZUL_CLASS_FUNCTION(c, TZulUtils, StrFill);
    ZUL_CLASS_FUNCTION(c, TZulUtils, SizeToStr);
    ZUL_CLASS_FUNCTION(c, TZulUtils, IN2S);
    ZUL_CLASS_FUNCTION(c, TZulUtils, IN2S2);
    ZUL_CLASS_FUNCTION(c, TZulUtils, GIDREL);
    ZUL_CLASS_FUNCTION(c, TZulUtils, GIDRELS);
    ZUL_CLASS_FUNCTION(c, TZulUtils, Random);
    ZUL_CLASS_FUNCTION(c, TZulUtils, RandChars);
    ZUL_CLASS_FUNCTION(c, TZulUtils, MinS);
    ZUL_CLASS_FUNCTION(c, TZulUtils, MinL);
    ZUL_CLASS_FUNCTION(c, TZulUtils, MinD);
}

void addUtilsStrings(TScriptClass &c)
{
    ZulBindClassFunction<static_cast<void (*)(QStringList &, const QString &, const QString &, bool)>(
        &TZulUtils::ExplodeStr)>(c, QStringLiteral("ExplodeStr"), 3);
    ZUL_CLASS_FUNCTION(c, TZulUtils, ExplodeStrS, 3);
    ZulBindClassFunction<&TZulUtils::ExplodeStrExt>(c, QStringLiteral("ExplodeStrExt"));
    ZUL_CLASS_FUNCTION(c, TZulUtils, ExtractFromStringExt);
    ZUL_CLASS_FUNCTION(c, TZulUtils, ExtractFromString);
    ZUL_CLASS_FUNCTION(c, TZulUtils, ReplaceString);
    ZUL_CLASS_FUNCTION(c, TZulUtils, ReplaceString1);
    ZUL_CLASS_FUNCTION(c, TZulUtils, TrimChars);
    ZUL_CLASS_FUNCTION(c, TZulUtils, TrimQuotes);
    ZUL_CLASS_FUNCTION(c, TZulUtils, TrimNL);
    ZUL_CLASS_FUNCTION(c, TZulUtils, TrimHTML, 1);
    ZUL_CLASS_FUNCTION(c, TZulUtils, SimpleEncodeSpcChars);
    ZUL_CLASS_FUNCTION(c, TZulUtils, SimpleDecodeSpcChars);
    ZUL_CLASS_FUNCTION(c, TZulUtils, StringToItem);
    ZUL_CLASS_FUNCTION(c, TZulUtils, ItemToString);
    ZUL_CLASS_FUNCTION(c, TZulUtils, isDigits);
    ZUL_CLASS_FUNCTION(c, TZulUtils, isHex);
    ZUL_CLASS_FUNCTION(c, TZulUtils, isAlpha);
    ZUL_CLASS_FUNCTION(c, TZulUtils, HexToStr);
    ZUL_CLASS_FUNCTION(c, TZulUtils, Base64Encode);
    ZUL_CLASS_FUNCTION(c, TZulUtils, Base64StrEnc);
    ZUL_CLASS_FUNCTION(c, TZulUtils, Base64Decode);
    ZUL_CLASS_FUNCTION(c, TZulUtils, Base64Str);
    ZUL_CLASS_FUNCTION(c, TZulUtils, Base64DecodeBinary);
}

void addUtilsDates(TScriptClass &c)
{
    ZUL_CLASS_FUNCTION(c, TZulUtils, DateTimeToUnix);
    ZUL_CLASS_FUNCTION(c, TZulUtils, UnixToDateTime);
    ZUL_CLASS_FUNCTION(c, TZulUtils, DateTimeToIso8601);
    ZUL_CLASS_FUNCTION(c, TZulUtils, DateTimeFromIso8601);
    ZUL_CLASS_FUNCTION(c, TZulUtils, julianDayToDateTime);
    ZUL_CLASS_FUNCTION(c, TZulUtils, julianDayToDateTimeS);
    ZUL_CLASS_FUNCTION(c, TZulUtils, CFAbsoluteTimeToUnix);
    ZUL_CLASS_FUNCTION(c, TZulUtils, CFAbsoluteTimeToDateTime);
    ZUL_CLASS_FUNCTION(c, TZulUtils, CFAbsoluteTimeToDateTimeStr);
    ZUL_CLASS_FUNCTION(c, TZulUtils, CFAbsoluteTimeToDateStr);
    ZUL_CLASS_FUNCTION(c, TZulUtils, timeStrToInt);
    ZUL_CLASS_FUNCTION(c, TZulUtils, timeStrToFloat);
    ZUL_CLASS_FUNCTION(c, TZulUtils, timeStrToDayFraction);
    ZUL_CLASS_FUNCTION(c, TZulUtils, timeIntervalToStr);
    ZUL_CLASS_FUNCTION(c, TZulUtils, dayTimeInterval);
    ZUL_CLASS_FUNCTION(c, TZulUtils, dayTimeIntervalToStr);
    ZUL_CLASS_FUNCTION(c, TZulUtils, dateToFriendlyString);
    ZUL_CLASS_FUNCTION(c, TZulUtils, DaysBetween);
    ZUL_CLASS_FUNCTION(c, TZulUtils, DaysInMonth);
    ZUL_CLASS_FUNCTION(c, TZulUtils, AgeCalc);
    ZUL_CLASS_FUNCTION(c, TZulUtils, getDate);
    ZUL_CLASS_FUNCTION(c, TZulUtils, getDateSExt);
    ZUL_CLASS_FUNCTION(c, TZulUtils, getDateS);
    ZUL_CLASS_FUNCTION(c, TZulUtils, detectDateStr);
    ZUL_CLASS_FUNCTION(c, TZulUtils, detectTimeStr);
    ZUL_CLASS_FUNCTION(c, TZulUtils, detectDateTimeStr);
    ZUL_CLASS_FUNCTION(c, TZulUtils, detectDate);
    ZUL_CLASS_FUNCTION(c, TZulUtils, detectDateTime);
}

void addUtilsFiles(TScriptClass &c)
{
    ZUL_CLASS_FUNCTION(c, TZulUtils, URLExtractFileName);
    ZUL_CLASS_FUNCTION(c, TZulUtils, URLExtractFilePath);
    ZUL_CLASS_FUNCTION(c, TZulUtils, URLExtractFileExt);
    ZUL_CLASS_FUNCTION(c, TZulUtils, URLExtractFileNameNoExt);
    ZUL_CLASS_FUNCTION(c, TZulUtils, URLChangeFileExt);
    ZUL_CLASS_FUNCTION(c, TZulUtils, URLDecode);
    ZUL_CLASS_FUNCTION(c, TZulUtils, URLEncode);
    ZUL_CLASS_FUNCTION(c, TZulUtils, URLAddParams);
    ZUL_CLASS_FUNCTION(c, TZulUtils, FileSize);
    ZUL_CLASS_FUNCTION(c, TZulUtils, FileCopy);
    ZUL_CLASS_FUNCTION(c, TZulUtils, FileRename);
    ZUL_CLASS_FUNCTION(c, TZulUtils, FileRenameExt);
    ZUL_CLASS_FUNCTION(c, TZulUtils, FileDelete);
    ZUL_CLASS_FUNCTION(c, TZulUtils, FileExists);
    ZUL_CLASS_FUNCTION(c, TZulUtils, DirectoryExists);
    ZUL_CLASS_FUNCTION(c, TZulUtils, CreateDirectory);
    ZUL_CLASS_FUNCTION(c, TZulUtils, CopyDirectory);
    ZUL_CLASS_FUNCTION(c, TZulUtils, MoveDirectory);
    ZUL_CLASS_FUNCTION(c, TZulUtils, DeleteDirectory);
    ZUL_CLASS_FUNCTION(c, TZulUtils, DirectoryList);
    c.classFunction(QStringLiteral("ZIPFolder"), {3, 3}, [](TScriptArgs &a) {
        return TScriptValue(TZulUtils::ZIPFolder(a[0].toString(), a[1].toString(), a[2].toBool()));
    });
    ZUL_CLASS_FUNCTION(c, TZulUtils, UnzipFile);
    ZUL_CLASS_FUNCTION(c, TZulUtils, FileMayBeUTF8);
    ZUL_CLASS_FUNCTION(c, TZulUtils, LoadLinesFromFileExt);
    ZUL_CLASS_FUNCTION(c, TZulUtils, LoadLinesFromFile);
    ZUL_CLASS_FUNCTION(c, TZulUtils, LoadTextFromFile);
    ZUL_CLASS_FUNCTION(c, TZulUtils, SaveTextToUTF8File, 2);
    ZUL_CLASS_FUNCTION(c, TZulUtils, GetAppDir);
    ZUL_CLASS_FUNCTION(c, TZulUtils, GetMyDocumentsDir);
    ZUL_CLASS_FUNCTION(c, TZulUtils, GetTempDir);
    ZUL_CLASS_FUNCTION(c, TZulUtils, GetTickCount);
    ZUL_CLASS_FUNCTION(c, TZulUtils, Execute);
    ZUL_CLASS_FUNCTION(c, TZulUtils, OpenURL);
    ZUL_CLASS_FUNCTION(c, TZulUtils, Open);
}

void addUtilsColours(TScriptClass &c)
{
    ZulBindClassFunction<static_cast<void (*)(int32_t, uint8_t &, uint8_t &, uint8_t &)>(&TZulUtils::ColorToRGB)>(
        c, QStringLiteral("ColorToRGB"));
    ZulBindClassFunction<static_cast<int32_t (*)(uint8_t, uint8_t, uint8_t)>(&TZulUtils::RGBToColor)>(
        c, QStringLiteral("RGBToColor"));
    ZUL_CLASS_FUNCTION(c, TZulUtils, StrToColor);
    ZUL_CLASS_FUNCTION(c, TZulUtils, StrToColorOld);
    ZUL_CLASS_FUNCTION(c, TZulUtils, ChangeAlpha);
    ZUL_CLASS_FUNCTION(c, TZulUtils, ChangeAlphaColor);
    ZUL_CLASS_FUNCTION(c, TZulUtils, ChangeColor);
    ZUL_CLASS_FUNCTION(c, TZulUtils, ColorToRGBColor);
}

void addCrypt(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TZulCrypt"));
    ZUL_CLASS_FUNCTION(c, TZulCrypt, getLastErrorCode);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, getLastErrorStr);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, RandKey, 1);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, GenUniQ);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, MD5);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, SHA1);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, MD5File);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, SHA1File);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, MD5FileBase64);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, SHA1FileBase64);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, SHA256);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, SHA256File);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, SHA256FileBase64);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, HMAC);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, Base64Encode);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, Base64Decode);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, TextCrypt);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, TextDecrypt);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, TextDecryptExt);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, EncryptTextToFile);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, DecryptTextFromFile);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, DecryptTextFromFileExt);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, XORTextCrypt);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, XORTextDecrypt);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, XORTextDecryptExt);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, XOREncryptTextToFile);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, XORDecryptTextFromFile);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, XORDecryptTextFromFileExt);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, XOREncryptFileToFile);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, SimpleCryptB);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, SimpleCryptH);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, SimpleDecryptB);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, AESGenerateKeys);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, AESTextCrypt);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, AESTextDecrypt);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, AESDecryptTextFromFile);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, AESEncryptTextToFile);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, AESEncryptFile);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, AESDecryptFile);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, AESEncryptFile2Key);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, AESDecryptFile2Key);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, PGPGenerateKeys);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, PGPEncryptFile);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, PGPEncryptCode);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, PGPDecryptFile);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, PGPDecryptCode);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, PGPInfoKey);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, PGPLoadSaveKeys);
    ZUL_CLASS_FUNCTION(c, TZulCrypt, EncryptRSA);
}

void addBaseApp(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TZulBaseApp"));
    ZulScriptClassOf<TZulBaseApp> = &c;
    ZUL_METHOD(c, TZulBaseApp, Init);
    ZUL_METHOD(c, TZulBaseApp, RunConsole);
    ZUL_METHOD(c, TZulBaseApp, AfterRunGUI);
    ZUL_METHOD(c, TZulBaseApp, AfterShowGUI);
    ZUL_METHOD(c, TZulBaseApp, BeforeRun);
    ZUL_METHOD(c, TZulBaseApp, BeforeEnd);
    ZUL_METHOD(c, TZulBaseApp, BeforeClose);
    ZUL_METHOD(c, TZulBaseApp, RunTimer);
    ZUL_METHOD(c, TZulBaseApp, InitPascal);
    ZUL_METHOD(c, TZulBaseApp, WebAPIResultParseNode);
    ZulBindProperty<&TZulBaseApp::DB, &TZulBaseApp::setDB>(c, QStringLiteral("DB"));
}

void addIniFile(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TIniFile"));
    ZulScriptClassOf<TIniFile> = &c;
    const TScriptClass *cls = &c;
    c.constructor(QStringLiteral("Create"), {1, 3}, [cls](TScriptArgs &a) {
        auto *ini = new TIniFile(a[0].toString(), a.count() > 1 ? a[1].toString() : QString(),
                                 a.count() > 2 ? a[2].toBool() : true);
        return TScriptValue::object(ini, cls, true);
    });
    ZulBindDestructor<TIniFile>(c);
    ZUL_METHOD(c, TIniFile, ReadString);
    ZUL_METHOD(c, TIniFile, ReadInteger);
    ZUL_METHOD(c, TIniFile, ReadFloat);
    ZUL_METHOD(c, TIniFile, ReadBool);
    ZUL_METHOD(c, TIniFile, WriteString);
    ZUL_METHOD(c, TIniFile, WriteInteger);
    ZUL_METHOD(c, TIniFile, WriteFloat);
    ZUL_METHOD(c, TIniFile, WriteBool);
    ZUL_METHOD(c, TIniFile, SectionExists);
    ZUL_METHOD(c, TIniFile, SectionsCount);
    ZUL_METHOD(c, TIniFile, ReadSections);
    ZUL_METHOD(c, TIniFile, ReadSection);
    ZUL_METHOD(c, TIniFile, ReadFields);
    ZUL_METHOD(c, TIniFile, EraseSection);
    ZUL_METHOD(c, TIniFile, Clear);
    ZUL_METHOD(c, TIniFile, UpdateFile);
    ZUL_METHOD(c, TIniFile, SaveFile, 0);
    ZUL_METHOD(c, TIniFile, CacheData);
    ZulBindProperty<&TIniFile::FileName>(c, QStringLiteral("FileName"));
    ZulBindProperty<&TIniFile::IncorectPassword>(c, QStringLiteral("IncorectPassword"));
    ZulBindProperty<&TIniFile::ReadFailed>(c, QStringLiteral("ReadFailed"));
    ZulBindProperty<&TIniFile::Corrupted>(c, QStringLiteral("Corrupted"));
    ZulBindProperty<&TIniFile::newPassword, &TIniFile::setNewPassword>(c, QStringLiteral("newPassword"));
    ZulBindProperty<&TIniFile::FastRead, &TIniFile::setFastRead>(c, QStringLiteral("FastRead"));
    ZulBindProperty<&TIniFile::ReadOnly, &TIniFile::setReadOnly>(c, QStringLiteral("ReadOnly"));
    ZulBindProperty<&TIniFile::Encrypt, &TIniFile::setEncrypt>(c, QStringLiteral("Encrypt"));
    ZulBindProperty<&TIniFile::RaiseSaveFail, &TIniFile::setRaiseSaveFail>(c, QStringLiteral("RaiseSaveFail"));
}

} // namespace

void ZulPascalSurfaceCore(TScriptLibrary &lib)
{
    ZulScriptClassOf<TNullObject> = &lib.addClass(QStringLiteral("TNullObject"));
    TScriptClass &pascal = lib.addClass(QStringLiteral("TZulPascal"));
    ZulBindPascalClass(pascal);
    ZulPascalSurfaceInterpreterOwners(pascal);
    ZulScriptClassOf<TZulPascal> = &pascal;
    addBaseApp(lib);
    ZulPascalSurfaceApp(lib);
    TScriptClass &utils = lib.addClass(QStringLiteral("TZulUtils"));
    addUtilsNumbers(utils);
    addUtilsStrings(utils);
    addUtilsDates(utils);
    addUtilsFiles(utils);
    addUtilsColours(utils);
    addCrypt(lib);
    ZulPascalSurfaceStringList(lib);
    ZulPascalSurfaceList(lib);
    addIniFile(lib);
    ZulBindScripterClass(lib.addClass(QStringLiteral("TatScripter")));
}

void ZulPascalSurfaceConversions(TScriptLibrary &lib)
{
    lib.addFunction(QStringLiteral("I2S"), {1, 1}, [](TScriptArgs &a) { return TScriptValue(I2S(a[0].toInt())); });
    lib.addFunction(QStringLiteral("S2I"), {1, 1},
                    [](TScriptArgs &a) { return TScriptValue(int64_t(S2I(a[0].toString()))); });
    lib.addFunction(QStringLiteral("S2D"), {1, 1},
                    [](TScriptArgs &a) { return TScriptValue(TZulUtils::CorrectS2D(a[0].toString(), 5)); });
    lib.addFunction(QStringLiteral("D2S"), {1, 1}, [](TScriptArgs &a) {
        return TScriptValue(TZulUtils::CleanInt(TZulUtils::CorrectD2S(a[0].toDouble(), 5)));
    });
    lib.addFunction(QStringLiteral("CorrectD2S"), {1, 1},
                    [](TScriptArgs &a) { return TScriptValue(TZulUtils::CorrectD2S(a[0].toDouble(), 0)); });
    lib.addFunction(QStringLiteral("CorrectS2D"), {1, 1},
                    [](TScriptArgs &a) { return TScriptValue(TZulUtils::CorrectS2D(a[0].toString(), 0)); });
    lib.addFunction(QStringLiteral("CorrectS2S"), {1, 1},
                    [](TScriptArgs &a) { return TScriptValue(TZulUtils::CorrectS2S(a[0].toString(), 0)); });
    lib.addFunction(QStringLiteral("CorrectD2D"), {1, 1},
                    [](TScriptArgs &a) { return TScriptValue(TZulUtils::CorrectD2D(a[0].toDouble(), 0)); });
    lib.addFunction(QStringLiteral("SSE"), {1, 1},
                    [](TScriptArgs &a) { return TScriptValue(TZulUtils::SimpleEncodeSpcChars(a[0].toString())); });
    lib.addFunction(QStringLiteral("SSD"), {1, 1},
                    [](TScriptArgs &a) { return TScriptValue(TZulUtils::SimpleDecodeSpcChars(a[0].toString())); });
}
