/*
 * Splits bilingual texts into lines and picks one line by language number. When the wanted line is
 * missing, the whole text comes back unchanged.
 */
#include "chrom/language_lines.h"

QStringList SplitTextLines(const QString &AText)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = AText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = AText.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(AText.mid(start, i - start));
        // A CR followed directly by LF is one break: skipping the LF keeps it from closing an
        // empty extra line, so "a\r\nb" gives two lines, not three.
        if (c == QLatin1Char('\r') && i + 1 < n && AText.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Only a non-empty tail after the last break becomes a line, so "a\n" gives just "a".
    if (start < n)
        lines.append(AText.mid(start));
    return lines;
}

QString PickLanguageLineFor(const QString &AText, int ALanguage)
{
    if (ALanguage != 1 && ALanguage != 2)
        ALanguage = 1;
    const QStringList lines = SplitTextLines(AText);
    if (ALanguage == 1 && !lines.isEmpty())
        return lines.first();
    if (ALanguage == 2 && lines.size() >= 2)
        return lines.at(1);
    return AText;
}

QString PickLanguageLine(const QString &AText)
{
    // Single-threaded program: a plain static is enough.
    static int language = 0;
    if (language != 1 && language != 2)
        language = 1;
    return PickLanguageLineFor(AText, language);
}
