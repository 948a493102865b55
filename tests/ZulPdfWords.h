// The words of a PDF file with their places, as pdftotext -bbox (poppler-utils) reads them:
// how a test sees where an HTML document's text came out on its pages.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

struct ZulPdfWord
{
    int Page = 0;  // from 1
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
    QString Text;

    // The words of lFileName in reading order; none when it cannot be read.
    static std::vector<ZulPdfWord> Of(const QString &lFileName)
    {
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), lFileName, QStringLiteral("-")});
        if (!process.waitForFinished(60000))
            return {};
        const QString text = QString::fromUtf8(process.readAllStandardOutput());
        static const QRegularExpression item(QStringLiteral(
            "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
        std::vector<ZulPdfWord> words;
        int page = 0;
        for (QRegularExpressionMatchIterator it = item.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            if (match.captured(0).startsWith(QLatin1String("<page"))) {
                ++page;
                continue;
            }
            words.push_back({page, match.captured(1).toDouble(), match.captured(2).toDouble(),
                             match.captured(3).toDouble(), match.captured(4).toDouble(),
                             unescaped(match.captured(5))});
        }
        return words;
    }

    // The first word lText of lWords; a word with Page 0 when there is none.
    static ZulPdfWord Find(const std::vector<ZulPdfWord> &lWords, const QString &lText)
    {
        for (const ZulPdfWord &word : lWords)
            if (word.Text == lText)
                return word;
        return {};
    }

private:
    static QString unescaped(QString lText)
    {
        return lText.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
    }
};
