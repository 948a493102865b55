// The per-user registry the system keeps its few machine-local values in: a settings
// file in the user's configuration folder, where a registry key path such as
// "Software\Qamsoft\zulPrinter" is kept as the group path "Software/Qamsoft/zulPrinter".
#pragma once

#include <QString>
#include <QVariant>
#include <memory>

class QSettings;

class ZulRegistry
{
public:
    // The user's registry: "registry.ini" in the "zulPrinter" folder of the user's
    // configuration folder.
    ZulRegistry();
    // A registry kept in the given file (an INI file).
    explicit ZulRegistry(const QString &lFileName);
    ~ZulRegistry();
    ZulRegistry(const ZulRegistry &) = delete;
    ZulRegistry &operator=(const ZulRegistry &) = delete;

    // Makes lKey (a path from the root, "\" or "/" separated) the current key. A key exists
    // once a value is stored under it or below it; a missing key is taken as created when
    // lCanCreate is set, and otherwise makes the call answer false with the current key unchanged.
    [[nodiscard]] bool OpenKey(const QString &lKey, bool lCanCreate);
    // Back to the root key.
    void CloseKey();
    // The current key as a group path ("" at the root).
    QString CurrentKey() const { return fKey; }

    bool ValueExists(const QString &lName) const;
    // The value stored under lName in the current key; an invalid QVariant when none is.
    // Values come back as they are stored in the file: numbers and Booleans as text.
    QVariant ReadValue(const QString &lName) const;
    void WriteValue(const QString &lName, const QVariant &lValue);
    // Writes pending changes to the file; false when the file cannot be written or read.
    [[nodiscard]] bool Flush();

private:
    QString valuePath(const QString &lName) const;

    std::unique_ptr<QSettings> fSettings;
    QString fKey;
};
