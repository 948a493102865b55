#include "core/ZulPromptLine.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// Blanks and control characters: every character up to code 32.
QStringView trimmedArgument(QStringView s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && s[from].unicode() <= 32)
        ++from;
    while (to > from && s[to - 1].unicode() <= 32)
        --to;
    return s.mid(from, to - from);
}

}  // namespace

void TZulPromptLine::AddParam(const QString &lName, int32_t lParams, const QString &lDesc)
{
    auto *param = new TPromptLineParam;
    param->Name = lName.toLower();
    param->ParamCount = lParams;
    param->Desc = lDesc;
    fParams.Add(param->Name, param);
}

void TZulPromptLine::Analise()
{
    Analise(QCoreApplication::arguments().mid(1));
}

void TZulPromptLine::Analise(const QStringList &lArguments)
{
    qsizetype i = 0;
    while (i < lArguments.size()) {
        const QStringView argument = trimmedArgument(lArguments[i++]);
        if (argument.size() < 2 || argument.front() != QLatin1Char('/'))
            continue;
        const QString name = argument.mid(1).toString().toLower();
        TPromptLineParam *param = nullptr;
        for (int32_t p = 0; p < fParams.Count() && !param; ++p)
            if (fParams.getItem(p)->Name == name)
                param = fParams.getItem(p);
        if (!param)
            continue;
        param->Checked = true;
        for (int32_t v = 0; v < param->ParamCount && i < lArguments.size(); ++v)
            param->params.append(lArguments[i++]);
    }
}

const TPromptLineParam *TZulPromptLine::Find(const QString &S) const
{
    const QString name = S.toLower();
    for (int32_t p = 0; p < fParams.Count(); ++p) {
        const TPromptLineParam *param = fParams.getItem(p);
        if (param->Name == name && param->Checked)
            return param;
    }
    return nullptr;
}

QString TZulPromptLine::Param(const QString &S, int32_t W, const QString &D) const
{
    const TPromptLineParam *param = Find(S);
    return param && W >= 0 && W < param->params.size() ? param->params[W] : D;
}

bool TZulPromptLine::isTrueParam(const QString &S)
{
    const QString lower = S.toLower();
    return lower == QLatin1String("1") || lower == QLatin1String("on") || lower == QLatin1String("yes")
        || lower == QLatin1String("tak");
}

void TZulPromptLine::Desc() const
{
    QString text = QStringLiteral(" Użycie: \n");
    for (int32_t p = 0; p < fParams.Count(); ++p)
        text += QStringLiteral("     ") + fParams.getItem(p)->Desc + QLatin1Char('\n');
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}
