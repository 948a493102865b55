// TIniFile: the system's INI store. It holds a whole settings file in memory as its
// lines, reads and writes values by section and key without regard to case, can keep
// the file encrypted with a password and writes the file back when it is freed.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// File form: UTF-8 without byte-order mark, every line ended by CR LF. A CR in a value
// is stored as "#13" and an LF as "#10". An encrypted file holds the same text in the
// file form of TZulCrypt::EncryptTextToFile.
//
// A file the store could not read (it exists but cannot be opened, or it is encrypted
// and the password does not open it) is never written by that instance, so its
// contents are never lost. Every file write goes through a temporary file that
// replaces the old one only once it is complete.
//
// One instance is used by one thread at a time; instances on the same file are
// independent and the last save wins.
class TIniFile
{
public:
    // Opens the store and reads lFileName once. Encrypt is on only when lPass is not
    // empty and lEncrypt is true. Never raises: a missing file gives an empty store
    // (the file is made at the first save of a change); a file that cannot be read
    // gives an empty store that never writes it (ReadFailed); a wrong password gives an
    // empty store that never writes it (IncorectPassword); a file of zero bytes only
    // gives an empty store (Corrupted). Writes the file at once when its form must
    // change: an encrypted file opened with Encrypt off becomes plain, a plain one
    // opened with a password and Encrypt on becomes encrypted.
    explicit TIniFile(const QString &lFileName, const QString &lPass = QString(), bool lEncrypt = true);
    // Saves a change (SaveFile with no arguments); a failure is ignored here even when
    // RaiseSaveFail is on.
    ~TIniFile();

    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    // The unescaped value, or Default unchanged when the section or key is missing.
    QString ReadString(const QString &Section, const QString &Name, const QString &Default) const;
    // The value as a 32-bit integer (decimal or "$"/"0x" hexadecimal, cut at its first
    // blank); Default when missing or not a number.
    int32_t ReadInteger(const QString &Section, const QString &Name, int32_t Default) const;
    // The value read with the process-wide decimal separator; Default when missing, not a
    // number or not finite.
    double ReadFloat(const QString &Section, const QString &Name, double Default) const;
    // False for "false", "no", "0" and an empty value, true for "true", "yes" and "-1"
    // (any case); otherwise true for a number other than zero and false for any other
    // text. Default when missing.
    bool ReadBool(const QString &Section, const QString &Name, bool Default) const;

    // Whether a key of that name in a section of that name reads back as itself: false for
    // a section holding a line break, and for a name holding a line break or "=", empty
    // after trimming, or beginning (trimmed) with "[", "#" or ";".
    static bool IsStorable(const QString &Section, const QString &Name);
    // Sets the value in memory: an existing key (first of that name in any section of
    // that name) is replaced, a new key goes right after the section's first header, a new
    // section is appended at the end. Writing the value a key already has changes nothing.
    // Raises ZulError, and changes nothing, for a section and name that are not storable
    // (the line written would read back as another entry, or open a section).
    void WriteString(const QString &Section, const QString &Name, const QString &W);
    void WriteInteger(const QString &Section, const QString &Name, int32_t W);
    // Up to 15 significant digits ("0.23", "1e+20"), with the process-wide decimal separator.
    void WriteFloat(const QString &Section, const QString &Name, double W);
    // "-1" for true, "0" for false.
    void WriteBool(const QString &Section, const QString &Name, bool W);

    bool SectionExists(const QString &Section);
    // Number of section headers.
    int32_t SectionsCount();
    // L receives the section names in file order, duplicates included.
    void ReadSections(QStringList &L);
    // L is cleared, then receives every trimmed line of the first section of that name up
    // to the next header: key lines, comments and empty lines alike.
    void ReadSection(const QString &Section, QStringList &L) const;
    // L is cleared, then receives the trimmed key of every key line of the first section
    // of that name, as written.
    void ReadFields(const QString &Section, QStringList &L) const;
    // Removes every section of that name, its header and lines up to the next header.
    void EraseSection(const QString &lSection);
    // Empties a non-empty store and marks it changed.
    void Clear();

    // SaveFile with no arguments.
    void UpdateFile();
    // A non-empty lFileName becomes the file name; a non-empty lPass becomes the password,
    // except "@", which writes plain and ignores ReadOnly for this one call. Either marks
    // the store changed. Writes only a changed store that is not ReadOnly, has a file name
    // and read its file (see IncorectPassword, ReadFailed). A failed write leaves the store
    // changed and raises ZulError when RaiseSaveFail is on; it is ignored otherwise.
    void SaveFile(const QString &lFileName = QString(), const QString &lPass = QString());
    // Rebuilds the read cache when FastRead is on.
    void CacheData();

    const QString &FileName() const { return fFileName; }
    // The file's lines, in order, as read or written.
    const QStringList &Text() const { return fText; }
    // The file is encrypted and the password did not open it; it is never written.
    bool IncorectPassword() const { return fIncorectPassword; }
    // The file exists but could not be read; it is never written.
    bool ReadFailed() const { return fReadFailed; }
    // The file held zero bytes only and was not read; a save of a change replaces it.
    bool Corrupted() const { return fCorrupted; }
    // The section-name cache: empty until ReadSections or SectionExists fills it.
    const QStringList &lastSections() const { return flastSections; }

    const QString &newPassword() const { return fPassword; }
    // A different password is stored and marks the store changed.
    void setNewPassword(const QString &value);
    bool FastRead() const { return fFastRead; }
    // On: the read cache is rebuilt; off: it is emptied and reads walk the lines.
    void setFastRead(bool value);
    bool ReadOnly() const { return fReadOnly; }
    void setReadOnly(bool value) { fReadOnly = value; }
    bool Encrypt() const { return fEncrypt; }
    // Off: the file is written in plain text at once, even when ReadOnly (which keeps its
    // value); failures as in SaveFile. On: the next save of a change writes it encrypted.
    void setEncrypt(bool value);
    bool RaiseSaveFail() const { return fRaiseSaveFail; }
    void setRaiseSaveFail(bool value) { fRaiseSaveFail = value; }

private:
    void open();
    void readPlain(const QByteArray &bytes);
    void readEncrypted(const QByteArray &bytes);
    // Writes a changed store when nothing forbids it; see SaveFile.
    void store();
    [[nodiscard]] bool writePlain(QString &failure) const;
    [[nodiscard]] bool writeEncrypted(QString &failure) const;
    QString fileText() const;
    std::optional<QString> walkValue(const QString &Section, const QString &Name) const;
    qsizetype firstHeader(const QString &Section) const;
    QList<QStringView> sectionLines(const QString &Section) const;
    void fillSections();

    QString fFileName;
    QStringList fText;
    bool fIncorectPassword = false;
    QString fPassword;
    bool fChanges = false;
    bool fCorrupted = false;
    bool fReadFailed = false;
    QStringList flastSections;
    bool fFastRead = true;
    // Read cache: "[section]:key" in lower case to the value in stored form, first
    // occurrence in the file.
    QHash<QString, QString> fFastReadCache;
    bool fReadOnly = false;
    bool fEncrypt = false;
    bool fRaiseSaveFail = false;
};
