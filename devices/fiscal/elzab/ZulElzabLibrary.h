// TZulElzabLibrary: elzabdr, the driver library of Elzab fiscal printers, loaded at run time.
// It finds the library's functions by name, hands them text buffers of a bounded size, and
// reads the texts they fill: the library's code page (Windows-1250) is applied here, once.
#pragma once

#include <QByteArray>
#include <QLibrary>
#include <QString>

#include <cstdint>

class TZulElzabLibrary
{
public:
    // The library loaded when the settings name none.
    static constexpr const char *DefaultName = "elzabdr";
    // The most a text the library fills is read of: up to its first zero byte, at most this many.
    static constexpr int TextLimit = 256;

    // A buffer a library function fills with a text. It is larger than TextLimit, so that a
    // library writing a whole TextLimit and its zero stays inside it.
    class Text
    {
    public:
        Text() : fBytes(4 * TextLimit, '\0') {}
        operator char *() { return fBytes.data(); }
        // The bytes up to the first zero, at most TextLimit.
        QByteArray bytes() const;
        // Those bytes as the library's text, in Windows-1250.
        QString text() const;

    private:
        QByteArray fBytes;
    };

    // lText as the library takes it: Windows-1250, a character the code page lacks as "?".
    static QByteArray Encode(const QString &lText);

    // lName: a file path or a bare name the system looks up; DefaultName when empty.
    explicit TZulElzabLibrary(const QString &lName);

    // The name the library is loaded by.
    QString fileName() const { return fLibrary.fileName(); }
    // Loads the library once; false when it cannot be loaded.
    [[nodiscard]] bool load();
    // This driver's load() succeeded.
    bool loaded() const { return fLoaded; }
    // The function lName as the type Fn; null when the library or the function is missing.
    template <typename Fn>
    Fn function(const char *lName)
    {
        return load() ? reinterpret_cast<Fn>(fLibrary.resolve(lName)) : nullptr;
    }

private:
    QLibrary fLibrary;
    bool fLoaded = false;
};
