#include "service/channels/uZulJsonText.h"

QString ZulJsonString(const QString &lText)
{
    QString out;
    out.reserve(lText.size() + 2);
    out.append(QLatin1Char('"'));
    for (const QChar c : lText) {
        switch (c.unicode()) {
        case '"':
            out.append(QLatin1String("\\\""));
            break;
        case '\\':
            out.append(QLatin1String("\\\\"));
            break;
        case '\n':
            out.append(QLatin1String("\\n"));
            break;
        case '\r':
            out.append(QLatin1String("\\r"));
            break;
        case '\t':
            out.append(QLatin1String("\\t"));
            break;
        default:
            if (c.unicode() < 0x20 || c == u'<' || c == u'>' || c == u'&')
                out.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
            else
                out.append(c);
        }
    }
    out.append(QLatin1Char('"'));
    return out;
}

QString ZulJsonObject(std::initializer_list<TZulJsonMember> lMembers)
{
    QString out(QLatin1Char('{'));
    for (const TZulJsonMember &member : lMembers) {
        if (out.size() > 1)
            out.append(QLatin1Char(','));
        out.append(ZulJsonString(member.first) + QLatin1Char(':') + ZulJsonString(member.second));
    }
    out.append(QLatin1Char('}'));
    return out;
}
