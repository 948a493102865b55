// TXMLBuffers: the parsed-file cache of definition files. It completes file names, opens
// encrypted ".zul" files, has include directives expanded within allowed folders, and
// parses a file again when it changed on disk. Documents are handed out shared: whoever
// holds one keeps it, tree included, whatever the cache does afterwards.
#pragma once

#include "core/ZulClasses.h"
#include "core/ZulDateTime.h"
#include "core/ZulXMLReader.h"

#include <QMutex>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

// The largest definition or script file read (16 MiB, generous for any real one): a larger
// file is refused unread, so one file cannot take the memory of the whole program.
constexpr int64_t ZulMaxDefinitionFileBytes = int64_t(16) << 20;

// The refusal of a file larger than ZulMaxDefinitionFileBytes: "Plik <name> jest za duży
// (<size> B, najwięcej <bound> B)".
QString ZulTooLargeFileText(const QString &lFileName, int64_t lSize);

// One cache entry: a parsed document and what the file looked like when it was read.
class TXMLBuffer
{
public:
    TXMLBuffer(std::shared_ptr<const TXMLDocument> lXML, const QString &lFileName, TDateTime lModyfTime,
               int64_t lSize);

    const std::shared_ptr<const TXMLDocument> &XML() const { return fXML; }
    const QString &FileName() const { return fFileName; }
    // The file's last-write time and size when it was read; 0 for a pooled text.
    TDateTime DateMod() const { return fDateMod; }
    int64_t Size() const { return fSize; }

private:
    std::shared_ptr<const TXMLDocument> fXML;
    QString fFileName;
    TDateTime fDateMod;
    int64_t fSize;
};

// The cache. Every operation may be called from several threads; calls are serialised.
// A document handed out is never changed again by the cache: when its file changes, a
// new document takes its place in the cache and the caller's one stays as it was until
// the caller lets go of it. Callers must not change a document they got (its tree may be
// read by other threads at the same time).
class TXMLBuffers
{
public:
    using Document = std::shared_ptr<const TXMLDocument>;

    TXMLBuffers();
    ~TXMLBuffers();
    TXMLBuffers(const TXMLBuffers &) = delete;
    TXMLBuffers &operator=(const TXMLBuffers &) = delete;

    // The parsed document of a definition file. A name without an extension, or with one
    // longer than four characters with its dot, gets ".xml" appended; when no such file
    // exists its extension is replaced by ".zul". A ".zul" file (exactly so) is decrypted
    // with SecureKey on every request, and rewritten at once when it used the older form.
    // The file is parsed when the cache has no document for that exact name or the file's
    // last-write time or size differ from when it was read; otherwise the cached document
    // is answered. The document's FileName is the completed name, its SecureKey the
    // cache's, and its include directives read from the file's folder and IncludeFolders.
    // Answers nil when neither file exists or the key does not open the ".zul" file.
    // Raises ZulError "Nieprawidłowy format pliku XML. [name]", CR LF CR LF and the
    // reader's text when the text is refused, ZulTooLargeFileText for a file larger than
    // ZulMaxDefinitionFileBytes (left unread), or the reader's error unchanged when the
    // file cannot be read; in each case the cache then drops its document for the file.
    // lBuff and lRemote are accepted for callers that pass them and have no effect.
    Document ParseXMLFile(const QString &lFileName, bool lBuff = true, bool lRemote = false);
    // A new document parsed from lCode, with SecureKey and no file name. Include
    // directives in it stay as text: a text has no folder of its own and may come from
    // anywhere. With addToPool the cache keeps it too, as one more entry "inline".
    // Raises ZulError "Nieprawidłowy format pliku XML.", CR LF CR LF and the reader's
    // text when the text is refused.
    Document ParseXMLCode(const QString &lCode, bool addToPool);

    // The value of the first `param` child of XML's document element whose `name` is
    // Name exactly: its `value` attribute, or its text when that attribute is missing or
    // reads "####"; a value beginning (trimmed) with "<![CDATA[" loses every "<![CDATA["
    // and "]]>" (any case). Default when Name is empty, XML or its document element is
    // missing, or no such child exists.
    static QString GetUniParam(const TXMLDocument *XML, const QString &Name, const QString &Default);
    // D's attribute P as text (default Def as decimal digits) read as an integer: leading
    // blanks, an optional sign and decimal digits, or hexadecimal digits after "$", "x" or
    // "0x"; Def for a missing node or any other text.
    static int32_t GetAttr(const IXMLNode *D, const QString &P, int32_t Def);
    // D's attribute P (default Def), passed once more through CleanParam with lAttr true;
    // Def for a missing node.
    static QString GetAttr(const IXMLNode *D, const QString &P, const QString &Def);
    static QString CleanParam(const QString &lS, bool lAttr) { return TXMLDocument::CleanParam(lS, lAttr); }

    // Drops every entry. Documents still held by callers stay theirs.
    void Clear();
    // Entries held, pooled texts included.
    int32_t Count() const;

    // The password of encrypted definition files; empty at first. Documents made later
    // take it as their own SecureKey.
    QString SecureKey() const;
    void setSecureKey(const QString &lKey);
    // Folders (subfolders included) that include directives may read from besides the
    // folder of the file being parsed; empty at first. Used by documents made later.
    QStringList IncludeFolders() const;
    void setIncludeFolders(const QStringList &lFolders);

private:
    struct FileStamp
    {
        TDateTime modified = 0;
        int64_t size = 0;
    };

    static QString completedName(const QString &lFileName);
    static FileStamp stampOf(const QString &lFileName);
    bool decrypt(const QString &lFileName, QString &text, FileStamp &stamp) const;
    int32_t entryOf(const QString &lFileName) const;
    Document parseFile(const QString &lFileName, const QString *decrypted) const;
    void keep(int32_t entry, const QString &lFileName, const Document &document, const FileStamp &stamp);

    mutable QMutex fLock;
    TZulList<TXMLBuffer> fXMLs;
    QString fSecureKey;
    QStringList fIncludeFolders;
};
