// The Elzab printer library, loaded at run time, and its text buffers.
#include "devices/fiscal/elzab/ZulElzabLibrary.h"

#include "core/ZulCodePages.h"

QByteArray TZulElzabLibrary::Text::bytes() const
{
    const QByteArray head = fBytes.left(TextLimit);
    const qsizetype end = head.indexOf('\0');
    return end < 0 ? head : head.left(end);
}

QString TZulElzabLibrary::Text::text() const
{
    return TZulCodePages::Decode(bytes(), TZulCodePage::Windows1250);
}

QByteArray TZulElzabLibrary::Encode(const QString &lText)
{
    return TZulCodePages::Encode(lText, TZulCodePage::Windows1250);
}

TZulElzabLibrary::TZulElzabLibrary(const QString &lName)
    : fLibrary(lName.trimmed().isEmpty() ? QString::fromLatin1(DefaultName) : lName.trimmed())
{
}

bool TZulElzabLibrary::load()
{
    if (!fLoaded)
        fLoaded = fLibrary.load();
    return fLoaded;
}
