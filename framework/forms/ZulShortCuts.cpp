#include "framework/forms/ZulShortCuts.h"

#include "framework/forms/ZulFormScripts.h"
#include "framework/forms/ZulFormsVCL.h"
#include "framework/ZulScriptBoundary.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QSet>
#include <QWidget>

namespace {

// The keys a shortcut names besides letters and digits (whose code is their character): the
// name, the Qt key and the key code (virtual-key numbering). Enter is the main key and the
// keypad's.
struct TNamedKey
{
    QLatin1String Name;
    Qt::Key QtKey;
    uint16_t Code;
};

constexpr TNamedKey kNamedKeys[] = {
    {QLatin1String("INS"), Qt::Key_Insert, 0x2D},
    {QLatin1String("DELETE"), Qt::Key_Delete, 0x2E},
    {QLatin1String("ESC"), Qt::Key_Escape, 0x1B},
    {QLatin1String("ENTER"), Qt::Key_Return, 0x0D},
    {QLatin1String("ENTER"), Qt::Key_Enter, 0x0D},
    {QLatin1String("HOME"), Qt::Key_Home, 0x24},
    {QLatin1String("END"), Qt::Key_End, 0x23},
    {QLatin1String("PGUP"), Qt::Key_PageUp, 0x21},
    {QLatin1String("PGDOWN"), Qt::Key_PageDown, 0x22},
    {QLatin1String("F1"), Qt::Key_F1, 0x70},
    {QLatin1String("F2"), Qt::Key_F2, 0x71},
    {QLatin1String("F3"), Qt::Key_F3, 0x72},
    {QLatin1String("F4"), Qt::Key_F4, 0x73},
    {QLatin1String("F5"), Qt::Key_F5, 0x74},
    {QLatin1String("F6"), Qt::Key_F6, 0x75},
    {QLatin1String("F7"), Qt::Key_F7, 0x76},
    {QLatin1String("F8"), Qt::Key_F8, 0x77},
    {QLatin1String("F9"), Qt::Key_F9, 0x78},
    {QLatin1String("F10"), Qt::Key_F10, 0x79},
    {QLatin1String("F11"), Qt::Key_F11, 0x7A},
    {QLatin1String("F12"), Qt::Key_F12, 0x7B},
};

bool isLetterOrDigit(QChar lChar)
{
    return (lChar >= QLatin1Char('A') && lChar <= QLatin1Char('Z')) ||
           (lChar >= QLatin1Char('0') && lChar <= QLatin1Char('9'));
}

struct TParsedName
{
    bool cmd = false;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    QString key;
};

TParsedName parseName(const QString &lName)
{
    TParsedName parsed;
    QString rest = lName;
    rest.remove(QLatin1Char(' '));
    rest = rest.toUpper().trimmed();
    const std::pair<QLatin1String, bool TParsedName::*> prefixes[] = {{QLatin1String("CMD+"), &TParsedName::cmd},
                                                                      {QLatin1String("CTRL+"), &TParsedName::ctrl},
                                                                      {QLatin1String("SHIFT+"), &TParsedName::shift},
                                                                      {QLatin1String("ALT+"), &TParsedName::alt}};
    for (bool removed = true; removed;) {
        removed = false;
        for (const auto &[prefix, flag] : prefixes) {
            if (rest.startsWith(prefix)) {
                rest = rest.mid(prefix.size());
                parsed.*flag = true;
                removed = true;
            }
        }
    }
    if (TZulShortCuts::KeyCode(rest) != 0)
        parsed.key = rest;
    return parsed;
}

// Hands the key presses inside the creator's window to its registry, before the focused
// control sees them. A key whose press no shortcut took is tried again when it is released,
// so that a combination completed while the key was held (S, then Ctrl, then S let go)
// still runs, once.
class TShortCutWatcher : public QObject
{
public:
    TShortCutWatcher(IZulFormOwner *lCreator, TZulShortCuts *lShortCuts)
        : fCreator(lCreator), fShortCuts(lShortCuts)
    {
    }

    bool eventFilter(QObject *lWatched, QEvent *lEvent) override
    {
        const bool press = lEvent->type() == QEvent::KeyPress;
        if ((!press && lEvent->type() != QEvent::KeyRelease) || !lWatched->isWidgetType())
            return false;
        QWidget *home = fCreator->FormHome();
        auto *widget = static_cast<QWidget *>(lWatched);
        if (!home || (widget != home && !home->isAncestorOf(widget)))
            return false;
        const auto *key = static_cast<QKeyEvent *>(lEvent);
        const uint16_t code = TZulShortCuts::KeyCodeOfQtKey(key->key());
        if (code == 0)
            return false;
        if (press) {
            const bool taken = fShortCuts->KeyDown(code, key->modifiers());
            if (taken)
                fUntaken.remove(code);
            else
                fUntaken.insert(code);
            return taken;
        }
        // Only the release of a press seen here and not taken: never one pressed in another
        // window, nor the release of a key a shortcut took already.
        if (key->isAutoRepeat() || !fUntaken.remove(code))
            return false;
        return fShortCuts->KeyDown(code, key->modifiers());
    }

private:
    IZulFormOwner *fCreator;
    TZulShortCuts *fShortCuts;
    QSet<uint16_t> fUntaken;
};

} // namespace

TZulShortCuts::TZulShortCuts(IZulFormOwner *lCreator) : fCreator(lCreator)
{
    if (fCreator && qApp) {
        fWatcher = std::make_unique<TShortCutWatcher>(fCreator, this);
        qApp->installEventFilter(fWatcher.get());
    }
}

TZulShortCuts::~TZulShortCuts()
{
    if (fWatcher && qApp)
        qApp->removeEventFilter(fWatcher.get());
}

uint16_t TZulShortCuts::KeyCode(const QString &lKey)
{
    if (lKey.size() == 1 && isLetterOrDigit(lKey[0]))
        return lKey[0].unicode();
    for (const TNamedKey &key : kNamedKeys)
        if (lKey == key.Name)
            return key.Code;
    return 0;
}

uint16_t TZulShortCuts::KeyCodeOfQtKey(int lQtKey)
{
    // Qt numbers letters and digits by their character, as the key codes do.
    if (lQtKey < 0x80 && isLetterOrDigit(QChar(lQtKey)))
        return static_cast<uint16_t>(lQtKey);
    for (const TNamedKey &key : kNamedKeys)
        if (lQtKey == key.QtKey)
            return key.Code;
    return 0;
}

QString TZulShortCuts::Detect(const QString &lName)
{
    const TParsedName parsed = parseName(lName);
    QString result;
    if (parsed.cmd)
        result += QLatin1String("CMD+");
    if (parsed.ctrl)
        result += QLatin1String("CTRL+");
    if (parsed.shift)
        result += QLatin1String("SHIFT+");
    if (parsed.alt)
        result += QLatin1String("ALT+");
    return result + parsed.key;
}

TMShortCut *TZulShortCuts::take(const QString &lName, const QString &lGroup)
{
    const QString name = Detect(lName);
    if (name.isEmpty())
        return nullptr;
    TMShortCut *shortCut = fList.getItemByName(name);
    if (!shortCut) {
        shortCut = new TMShortCut;
        fList.Add(name, shortCut, 0);
    }
    shortCut->GroupName = lGroup.toLower();
    shortCut->ShortCut = name;
    const TParsedName parsed = parseName(name);
    shortCut->cCMD = parsed.cmd;
    shortCut->cCtrl = parsed.ctrl;
    shortCut->cShift = parsed.shift;
    shortCut->cAlt = parsed.alt;
    shortCut->cCode = KeyCode(parsed.key);
    return shortCut;
}

bool TZulShortCuts::RegisterByObjectShortCut(const QString &lName, QAbstractButton *lButton, const QString &lGroup)
{
    if (lButton)
        if (TMShortCut *shortCut = take(lName, lGroup))
            shortCut->Button = lButton;
    return false;
}

bool TZulShortCuts::RegisterByObjectShortCut(const QString &lName, TZulFormItem *lItem, const QString &lGroup)
{
    if (lItem)
        if (TMShortCut *shortCut = take(lName, lGroup))
            shortCut->Item = lItem;
    return false;
}

bool TZulShortCuts::RegisterByPasCodeShortCut(const QString &lName, const QString &lCode, const QString &lGroup)
{
    if (TMShortCut *shortCut = take(lName, lGroup))
        shortCut->Code = lCode;
    return false;
}

bool TZulShortCuts::RegisterByFncCodeShortCut(const QString &lName, TSimpleFunction lFnc, const QString &lGroup,
                                              const QString &lP1, TObject *lP2)
{
    if (!lFnc)
        return false;
    if (TMShortCut *shortCut = take(lName, lGroup)) {
        shortCut->Fnc = std::move(lFnc);
        shortCut->P1 = lP1;
        shortCut->P2 = lP2;
    }
    return false;
}

bool TZulShortCuts::CanShortCut(const QString &S) const
{
    static const QStringList reserved = {QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F10"),
                                         QStringLiteral("ENTER"), QStringLiteral("ESC")};
    const QString name = Detect(S);
    return !reserved.contains(name) && !fList.getItemByName(name);
}

bool TZulShortCuts::ClearByGroup(const QString &lGroup)
{
    const QString group = lGroup.toLower();
    for (int32_t i = fList.Count() - 1; i >= 0; --i)
        if (fList[i]->GroupName == group)
            fList.Delete(i);
    return true;
}

void TZulShortCuts::Clear()
{
    fList.Clear();
}

bool TZulShortCuts::KeyDown(uint16_t lKey, Qt::KeyboardModifiers lShift)
{
    const bool shift = lShift.testFlag(Qt::ShiftModifier);
    const bool ctrl = lShift.testFlag(Qt::ControlModifier);
    const bool alt = lShift.testFlag(Qt::AltModifier);
    const bool cmd = lShift.testFlag(Qt::MetaModifier);
    for (int32_t i = 0; i < fList.Count(); ++i) {
        TMShortCut *shortCut = fList[i];
        if (shortCut->cCode == 0 || shortCut->cCode != lKey || shortCut->cShift != shift || shortCut->cCtrl != ctrl ||
            shortCut->cAlt != alt || shortCut->cCMD != cmd)
            continue;
        run(shortCut);
        return true;
    }
    return false;
}

void TZulShortCuts::run(TMShortCut *lShortCut)
{
    // The key is taken whatever the shortcut's script does; its error is shown.
    ZulRunAtScriptBoundary([this, lShortCut] {
        if (lShortCut->Button) {
            lShortCut->Button->click();
        } else if (lShortCut->Item) {
            lShortCut->Item->Go();
        } else if (!lShortCut->Code.isEmpty() && fCreator) {
            if (!lShortCut->Code.startsWith(QLatin1String("btn:")))
                fCreator->Scripts()->RunFunctionIfExists(lShortCut->Code);
            else if (TZulFormItem *item = fCreator->FindField(lShortCut->Code.mid(4)))
                item->Go();
        } else if (lShortCut->Fnc) {
            lShortCut->Fnc(this, lShortCut->P1, lShortCut->P2);
        }
    });
}
