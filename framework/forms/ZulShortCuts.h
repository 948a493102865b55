// TZulShortCuts: the keyboard shortcuts of one window. A shortcut is a key name with
// modifiers ("CTRL+SHIFT+F5", "alt + x", "DELETE") bound to an action: a button's click, a
// form item's Go, a script function of the window ("btn:" + item name runs that item's Go)
// or a native callback. The registry watches the key presses of its window before any
// control sees them; a key a shortcut takes goes no further. A press no shortcut took is
// tried again on its release, with the modifiers held then.
//
//     creator->ShortCuts()->RegisterByPasCodeShortCut("ctrl+s", "fZapisz", "Moje");
//     creator->ShortCuts()->ClearByGroup("MOJE");
#pragma once

#include "core/ZulClasses.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QAbstractButton;
class QWidget;
class IZulFormOwner;
class TZulFormItem;

// A native shortcut action: the registry as Sender, then the two arguments registered.
using TSimpleFunction = std::function<void(TObject *Sender, const QString &P1, TObject *P2)>;

// One shortcut: its group (lower case), normalised name, action and parsed key.
class TMShortCut : public TObject
{
public:
    QString GroupName;
    QString ShortCut;
    QPointer<QAbstractButton> Button;
    TZulFormItem *Item = nullptr;
    QString Code;
    TSimpleFunction Fnc;
    QString P1;
    TObject *P2 = nullptr;
    bool cAlt = false;
    bool cCtrl = false;
    bool cShift = false;
    bool cCMD = false;
    uint16_t cCode = 0;
};

class TZulShortCuts : public TObject
{
public:
    // lCreator's window (FormHome) is watched for key presses; null watches nothing.
    explicit TZulShortCuts(IZulFormOwner *lCreator);
    ~TZulShortCuts() override;
    TZulShortCuts(const TZulShortCuts &) = delete;
    TZulShortCuts &operator=(const TZulShortCuts &) = delete;

    // Blanks dropped, upper case, modifiers in the order CMD+, CTRL+, SHIFT+, ALT+, then the
    // key when it is a letter, a digit or a key of the table (F1..F12, INS, DELETE, ESC,
    // ENTER, HOME, END, PGUP, PGDOWN); empty for a name with neither.
    static QString Detect(const QString &lName);
    // The key code of a key name of the table (virtual-key numbering); 0 for none.
    static uint16_t KeyCode(const QString &lKey);
    // The key code of a Qt key; 0 for a key shortcuts cannot name.
    static uint16_t KeyCodeOfQtKey(int lQtKey);

    // Bind a name to an action (a name already registered keeps its other actions; the
    // first set runs, in the order button or item, code, callback). A name that normalises
    // to the empty text or a missing target registers nothing. The answer is false in every
    // case, as callers of old expect: Find tells whether a name is registered.
    bool RegisterByObjectShortCut(const QString &lName, QAbstractButton *lButton, const QString &lGroup);
    bool RegisterByObjectShortCut(const QString &lName, TZulFormItem *lItem, const QString &lGroup);
    bool RegisterByPasCodeShortCut(const QString &lName, const QString &lCode, const QString &lGroup);
    bool RegisterByFncCodeShortCut(const QString &lName, TSimpleFunction lFnc, const QString &lGroup,
                                   const QString &lP1, TObject *lP2);
    // False for F1, F2, F10, ENTER and ESC and for a name already registered.
    bool CanShortCut(const QString &S) const;
    // Removes the shortcuts of the group (any case). True.
    bool ClearByGroup(const QString &lGroup);
    void Clear();
    int32_t Count() const { return fList.Count(); }
    TMShortCut *Find(const QString &lName) const { return fList.getItemByName(Detect(lName)); }

    // The first shortcut (in registration order) whose key is lKey and whose modifiers are
    // exactly lShift runs; true then (the key is taken).
    [[nodiscard]] bool KeyDown(uint16_t lKey, Qt::KeyboardModifiers lShift);

private:
    TMShortCut *take(const QString &lName, const QString &lGroup);
    void run(TMShortCut *lShortCut);

    IZulFormOwner *fCreator;
    TZulList<TMShortCut> fList{true};
    std::unique_ptr<QObject> fWatcher;
};
