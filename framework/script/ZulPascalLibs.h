// The script library registry and the preprocessor. The registry is process-wide and
// guarded: it holds the text of every script file registered with it (already
// preprocessed once analysed) and the library files each one needs. The preprocessor
// resolves "{$self$}", "{$uses ...}", "{$include ...}" and "{$ifmodule ...}"/"{$endif}"
// against it and against the files on disk.
#pragma once

#include <QMap>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <optional>

// One registered file.
struct TQamBufFile
{
    QString lFileName; // the full name as registered
    QString lCode;     // the text; the preprocessed text once analysed
    QString lLibs;     // library file names, one per line, set by the analysis
    bool lAnalysed = false;
};

// The compiled-code file of a script: its folder, "compiled32", its name and ".code".
QString ZulScriptCodeFileName(const QString &lScriptFile);

// A file the preprocessed text depends on: an included file on disk, or a registered
// file (an included text or a library). Digest is the MD5 of its text as read.
struct TZulScriptDependency
{
    enum class Kind : quint8 { File = 0, Registered = 1 };
    Kind kind = Kind::File;
    QString name;
    QString digest;
    bool operator==(const TZulScriptDependency &) const = default;
};

class TZulScriptLibraries
{
public:
    // The process-wide registry.
    static TZulScriptLibraries &instance();

    // Reads the file into the registry; a missing file or an empty text does nothing.
    void AddFile(const QString &lFileName);
    void AddBufferedFile(const QString &lFileName, const QString &lCode, const QString &lLibs, bool lAnalysed);
    void DelBufferedFile(const QString &lFileName);
    [[nodiscard]] bool IsBufferedFile(const QString &lFileName) const;
    bool LoadCacheFile(const QString &lFileName, QString &Code, QString &Libs) const;
    QString LoadCacheFile(const QString &lFileName) const;
    QString LoadCacheFileLibs(const QString &lFileName) const;
    void AnalyseBufferedFiles();
    void AnalyseBufferFile(int lIndex);
    void ReloadBufferedFiles();
    void ClearBufferedFiles();
    // The MD5 of a registered file's current text; nothing when it is not registered.
    std::optional<QString> Digest(const QString &lFileName) const;

    // Deletes the "*.code" files of each folder and of its "compiled32" subfolder.
    static void ClearPrecompiledFiles(const QStringList &lFolders);

    // The key with which ".kvp" scripts are decrypted.
    void setScriptKey(const QString &lKey);
    QString ScriptKey() const;

private:
    TZulScriptLibraries() = default;
    void analyse(TQamBufFile &lEntry, const QString &lKey);

    friend class TZulPreprocessor;
    mutable QRecursiveMutex fLock;
    QMap<QString, TQamBufFile> fFiles; // by lower-cased full name
    QString fScriptKey;
};

// One run of the preprocessor over a text.
class TZulPreprocessor
{
public:
    // Include directives nested deeper than this raise an error.
    static constexpr int kMaxIncludeDepth = 16;

    // lLibs collects the library files to load; relative include names resolve against
    // lFileName's folder.
    TZulPreprocessor(QStringList &lLibs, const QString &lFileName);

    // The processed text; raises ZulError for includes nested too deep.
    QString run(const QString &Code);
    // The included files and registered files the text depended on.
    const QList<TZulScriptDependency> &dependencies() const { return fDependencies; }

private:
    QString process(const QString &Code, const QString &lFolder, int lDepth);
    QString uses(QString lText);
    QString includes(QString lText, const QString &lFolder, int lDepth);
    QString modules(QString lText);
    QString includeOne(const QString &lName, const QString &lFolder, int lDepth);
    // Looks a directive's name up among the registered files; see the .cpp.
    bool findLibrary(const QString &lName);
    std::optional<QString> findText(const QString &lName);
    void depend(TZulScriptDependency::Kind lKind, const QString &lName, const QString &lText);

    QStringList &fLibs;
    QString fFileName;
    QList<TZulScriptDependency> fDependencies;
};
