#pragma once
// Bilingual texts of the chromatogram subsystem: one string holding the Russian line, a line
// break and the English line.

#include <QString>
#include <QStringList>

// Splits a text into lines at CR LF, CR or LF; a break at the very end starts no further line,
// and an empty text has no lines.
QStringList SplitTextLines(const QString &AText);

// The line of the given language: 1 Russian (the first line), 2 English (the second line); any
// other language counts as 1. A text without the wanted line comes back whole.
QString PickLanguageLineFor(const QString &AText, int ALanguage);

// The line of the chooser's own language. That language starts as 0 and becomes 1 on first use,
// and nothing else sets it, so this is the Russian line in every run.
QString PickLanguageLine(const QString &AText);
