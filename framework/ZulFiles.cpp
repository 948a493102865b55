#include "framework/ZulFiles.h"

#include "core/ZulError.h"
#include "core/ZulXMLReader.h"
#include "framework/ZulLogging.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

namespace {

bool isDefinitionRoot(const QString &lName)
{
    return lName == QLatin1String("module") || lName == QLatin1String("plugin") || lName == QLatin1String("zul")
           || lName == QLatin1String("root");
}

}  // namespace

TZulFiles::TZulFiles() = default;

TZulFiles::~TZulFiles()
{
    Clear();
}

void TZulFiles::Clear()
{
    fFilters.Clear();
    fForms.Clear();
    fFiles.Clear();
    fFolders.clear();
    fRootFolders.clear();
}

void TZulFiles::AddFolder(const QString &lFolder, FolderScope lScope)
{
    if (lFolder.isEmpty() || !QFileInfo(lFolder).isDir() || isRootFolder(lFolder))
        return;
    fRootFolders.append(lFolder);
    if (lScope != WithSubfolders)
        return;
    const QDir dir(lFolder);
    for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        AddFolder(dir.filePath(sub), WithSubfolders);
}

void TZulFiles::RemoveFolder(const QString &lFolder)
{
    fRootFolders.removeIf([&](const QString &root) { return root.startsWith(lFolder); });
}

void TZulFiles::ParseFiles()
{
    const QStringList roots = fRootFolders;
    for (const QString &root : roots)
        ParseFolder(root);
}

void TZulFiles::ParseFolder(const QString &lFolder)
{
    if (!QFileInfo(lFolder).isDir())
        return;
    if (!fFolders.contains(lFolder))
        fFolders.append(lFolder);
    const QDir dir(lFolder);
    QStringList listed;
    for (const QString &pattern : {QStringLiteral("*.xml"), QStringLiteral("*.zul")})
        for (const QString &name : dir.entryList({pattern}, QDir::Files, QDir::Name))
            listed.append(dir.filePath(name));
    for (const QString &file : listed)
        fFiles.Add(file, new TZulFile{file});
    parseListed(listed);
}

void TZulFiles::parseListed(const QStringList &lFiles)
{
    for (const QString &file : lFiles) {
        try {
            parseXML(fFiles.getItemByName(file), fBXML.ParseXMLFile(file));
        } catch (const ZulError &e) {
            qCWarning(lcZulFramework).noquote() << "definition file skipped:" << e.message();
        }
    }
}

TXMLBuffers::Document TZulFiles::ParseFile(const QString &lFile)
{
    TZulFile *file = fFiles.getItemByName(lFile);
    const bool added = file == nullptr;
    if (added) {
        file = new TZulFile{lFile};
        fFiles.Add(lFile, file);
    }
    TXMLBuffers::Document xml;
    try {
        xml = fBXML.ParseXMLFile(lFile);
    } catch (const ZulError &) {
        if (added)
            fFiles.Delete(file);
        throw;
    }
    if (xml)
        parseXML(file, xml);
    else
        fFiles.Delete(file);
    return xml;
}

void TZulFiles::parseXML(const TZulFile *lFile, const TXMLBuffers::Document &XML)
{
    IXMLNode *root = XML ? XML->DocumentElement() : nullptr;
    if (root == nullptr || !isDefinitionRoot(root->NodeName()))
        return;
    const QString module = root->getAttr(QStringLiteral("name"), QString());
    const QString url = lFile ? lFile->FileName : QString();
    const int32_t count = root->FieldCount();

    for (int32_t i = 0; i < count; ++i) {
        IXMLNode *forms = root->FindFieldByIndex(i);
        if (forms->NodeName() != QLatin1String("forms"))
            continue;
        for (int32_t j = 0; j < forms->FieldCount(); ++j) {
            IXMLNode *form = forms->FindFieldByIndex(j);
            const QString name = form->getAttr(QStringLiteral("name"), QString());
            if (form->NodeName() == QLatin1String("form") && !name.isEmpty())
                FormAdd(registeredName(name, module), module, form, XML->FileName(), url, XML);
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        IXMLNode *filters = root->FindFieldByIndex(i);
        if (filters->NodeName() != QLatin1String("filters"))
            continue;
        for (int32_t j = 0; j < filters->FieldCount(); ++j) {
            IXMLNode *filter = filters->FindFieldByIndex(j);
            if (filter->NodeName() != QLatin1String("filter"))
                continue;
            QString name = filter->getAttr(QStringLiteral("name"), QString());
            if (name.isEmpty())
                name = QStringLiteral("Filter") + QString::number(fFilterCounter++);
            FilterAdd(registeredName(name, module), module, filter, XML->FileName(), XML);
        }
    }
}

void TZulFiles::FormAdd(const QString &lName, const QString &lModule, IXMLNode *lE, const QString &lFileName,
                        const QString &lURL, const TXMLBuffers::Document &lXML)
{
    auto *info = new TZulFormInfo{lName, lModule, lE, lFileName, lURL, QString(), 0, lXML};
    if (lE) {
        info->InheritedForm = lE->getAttr(QStringLiteral("inherited"), QString());
        info->Priority = lE->getAttr(QStringLiteral("priority"), int32_t(0));
    }
    fForms.Add(lName.toLower(), info, info->Priority);
}

void TZulFiles::FilterAdd(const QString &lName, const QString &lModule, IXMLNode *lE, const QString &lFileName,
                          const TXMLBuffers::Document &lXML)
{
    fFilters.Add(lName.toLower(), new TZulFilterInfo{lName, lModule, lE, lFileName, lXML}, 0);
}

// The same folder under another spelling (a trailing separator, a link) counts too, so
// a link back up the tree cannot make the walk endless.
bool TZulFiles::isRootFolder(const QString &lFolder) const
{
    const QString canonical = QFileInfo(lFolder).canonicalFilePath();
    for (const QString &root : fRootFolders)
        if (root == lFolder || QFileInfo(root).canonicalFilePath() == canonical)
            return true;
    return false;
}

QString TZulFiles::registeredName(const QString &lName, const QString &lModule) const
{
    if (lName.startsWith(QLatin1Char('@')) || lName.startsWith(lModule))
        return lName;
    return lModule + QLatin1Char('.') + lName;
}
