// The module definition registry: finds the definition files (*.xml, encrypted *.zul) of
// the program, its modules and plugins, parses them through one parsed-file cache and
// keeps the forms and job filters they declare by name and priority.
#pragma once

#include "core/ZulClasses.h"
#include "core/ZulXMLBuffers.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// One definition file seen by the registry.
struct TZulFile
{
    QString FileName;  // full name
};

// One declared form. E lives as long as the entry: the entry holds its document, also
// after the cache has read a newer version of the file.
struct TZulFormInfo
{
    QString Name;           // registered name
    QString Module;         // module name of its file
    IXMLNode *E = nullptr;  // the form element; read it, never change it
    QString FileName;       // name of the parsed document
    QString URL;            // name under which the file was registered
    QString InheritedForm;  // the form it builds on; empty when none
    int32_t Priority = 0;
    TXMLBuffers::Document Document;  // keeps E alive
};

// One declared job filter; E lives as long as the entry, as for forms.
struct TZulFilterInfo
{
    QString Name;
    QString Module;
    IXMLNode *E = nullptr;  // the filter element (attributes "type", "src")
    QString FileName;
    TXMLBuffers::Document Document;  // keeps E alive
};

// The registry. At start-up the program adds exactly the folders whose definitions it
// wants and parses them once:
//     Preloader->AddFolder(PATH.APP, TZulFiles::ThisFolderOnly);
//     Preloader->AddFolder(PATH.APP + "modules", TZulFiles::WithSubfolders);
//     Preloader->AddFolder(PATH.APP + "plugins", TZulFiles::WithSubfolders);
//     Preloader->ParseFiles();
// Nothing else below the program folder (the data folder of a portable installation,
// where job files arrive, or the cache) is ever scanned.
//
// Registered names: a name beginning with "@" stays as it is; any other is prefixed with
// the module name and "." unless it already begins with the module name. Forms are kept
// under the lower-cased name with their "priority", filters with priority 0; Forms.find
// gives the highest priority (the earliest on a tie), Forms.findPriority the best below
// a given priority.
class TZulFiles
{
public:
    enum FolderScope { ThisFolderOnly, WithSubfolders };

    TZulFiles();
    ~TZulFiles();
    TZulFiles(const TZulFiles &) = delete;
    TZulFiles &operator=(const TZulFiles &) = delete;

    // Empties filters, forms, files, parsed folders and root folders (not the cache).
    void Clear();
    // Appends lFolder to the root folders when it is not empty, exists and is not one yet
    // (the same folder under another spelling or through a link counts as present); with
    // WithSubfolders every folder below it follows, parent before children.
    void AddFolder(const QString &lFolder, FolderScope lScope);
    // Removes every root folder whose name begins with lFolder (exact comparison).
    void RemoveFolder(const QString &lFolder);
    // ParseFolder for every root folder in order.
    void ParseFiles();
    // Parses the "*.xml" then the "*.zul" files of lFolder (not its subfolders), each
    // listed in name order, and registers what they declare. A file that is not
    // acceptable XML is skipped with a warning and declares nothing. Nothing for a
    // folder that does not exist. Parsing a folder again registers its entries again.
    void ParseFolder(const QString &lFolder);
    // Parses one file and registers what it declares; answers its document, or null
    // (and keeps no file entry) when it does not exist or decrypt. Throws the cache's
    // ZulError for a file that is not acceptable XML.
    TXMLBuffers::Document ParseFile(const QString &lFile);
    // Registers the forms and filters of XML, a document of lFile; nothing when XML is
    // null, has no root, or its root is not "module", "plugin", "zul" or "root".
    void parseXML(const TZulFile *lFile, const TXMLBuffers::Document &XML);
    // Register one form (InheritedForm and Priority from lE's "inherited" and "priority";
    // none and 0 for a null lE) or one filter under lName lower-cased. lXML is the
    // document lE belongs to; the entry keeps it.
    void FormAdd(const QString &lName, const QString &lModule, IXMLNode *lE, const QString &lFileName,
                 const QString &lURL, const TXMLBuffers::Document &lXML);
    void FilterAdd(const QString &lName, const QString &lModule, IXMLNode *lE, const QString &lFileName,
                   const TXMLBuffers::Document &lXML);

    // The parsed-file cache of every definition file; the program definition is read
    // through it as well. Set its SecureKey and IncludeFolders before parsing.
    TXMLBuffers &BXML() { return fBXML; }
    const QStringList &RootFolders() const { return fRootFolders; }
    const QStringList &Folders() const { return fFolders; }
    TZulList<TZulFile> &Files() { return fFiles; }
    TZulList<TZulFormInfo> &Forms() { return fForms; }
    TZulList<TZulFilterInfo> &Filters() { return fFilters; }

private:
    bool isRootFolder(const QString &lFolder) const;
    QString registeredName(const QString &lName, const QString &lModule) const;
    void parseListed(const QStringList &lFiles);

    TXMLBuffers fBXML;
    QStringList fRootFolders;
    QStringList fFolders;
    TZulList<TZulFile> fFiles;
    TZulList<TZulFormInfo> fForms;
    TZulList<TZulFilterInfo> fFilters;
    // Numbers unnamed filters: Filter0, Filter1, ... over the registry's whole life.
    int32_t fFilterCounter = 0;
};
