// The include directives of definition documents: "{$include a.xml, b}" is replaced by the
// text of the named files, encrypted ones opened with the document's key. Files are read
// only from the folders the document's owner allows; cycles are cut and the expansion is
// bounded in depth, in files and in size.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TXMLIncludes
{
public:
    // Files included by included files, counted from the document itself.
    static constexpr int32_t kMaxDepth = 16;
    // Directives expanded, and files read, for one document.
    static constexpr int32_t kMaxDirectives = 4096;
    static constexpr int32_t kMaxFiles = 4096;
    // Bytes of the files read for one document.
    static constexpr int64_t kMaxIncludedBytes = int64_t(16) << 20;

    // lFileName: the document's file; relative include names are tried against the current
    // folder and then against this file's folder. lSecureKey opens encrypted files.
    // lFolders: the folders files may be read from, their subfolders included; a file whose
    // real location (links followed) lies elsewhere counts as missing.
    TXMLIncludes(const QString &lFileName, const QString &lSecureKey, const QStringList &lFolders);

    // lCode with its include directives expanded: the lower-case "{$include " ones first,
    // the upper-case "{$INCLUDE " ones when no lower-case one follows; each search goes on
    // five characters after the start of the directive before, so directives brought in by
    // an included text are expanded too. A directive without a closing "}" stays. Each
    // comma-separated name contributes the text of the first allowed file among: the name,
    // the name with ".zul", the document's folder with the name, that with ".zul"; a ".xml"
    // file as plain text, any other as encrypted (nothing without a key or when the key
    // does not open it). A missing file, or one already being included by the text around
    // the directive (a cycle), contributes nothing.
    // Raises ZulError when the depth, directive, file or byte limits are exceeded.
    QString Expand(const QString &lCode);

private:
    // One included text's file and the inclusion it sits in; entry 0 is the document.
    struct Origin
    {
        QString file;  // real path; empty for a document that has no file
        int32_t parent;
        int32_t depth;
    };
    // Where an included text lies in the text being expanded: [from, to).
    struct Region
    {
        qsizetype from;
        qsizetype to;
        int32_t origin;
    };
    struct Candidate
    {
        QString name;  // as tried: its extension decides how the file is read
        QString real;  // links followed, for the folder and cycle checks
    };

    void expandAt(QString &text, qsizetype at, qsizetype close);
    Candidate resolve(const QString &lName) const;
    bool allowed(const QString &real) const;
    bool beingIncluded(int32_t origin, const QString &real) const;
    QString readFile(const Candidate &file, int32_t origin);
    int32_t originAt(qsizetype at) const;
    void moveRegions(qsizetype at, qsizetype removed, qsizetype inserted);

    QString fFolder;
    QString fSecureKey;
    QStringList fFolders;  // real paths, each ending with "/"
    std::vector<Origin> fOrigins;
    std::vector<Region> fRegions;
    int32_t fDirectives = 0;
    int32_t fFiles = 0;
    int64_t fBytes = 0;
};
