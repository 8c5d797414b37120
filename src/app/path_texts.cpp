/*
 * Builds, for each file in a list and in the same order, the shortest tail of its path that tells
 * it apart from every other file with the same name.
 */
#include "app/path_texts.h"

#include <QDir>

#include <algorithm>

QStringList DistinctPathTexts(const QStringList &AFiles)
{
    QList<QStringList> parts;
    for (const QString &file : AFiles)
        parts << QDir::toNativeSeparators(QDir::cleanPath(file))
                     .split(QDir::separator(), Qt::SkipEmptyParts);
    QStringList texts;
    for (qsizetype k = 0; k < parts.size(); ++k) {
        const QStringList &mine = parts.at(k);
        qsizetype depth = 1;
        for (qsizetype other = 0; other < parts.size(); ++other) {
            const QStringList &theirs = parts.at(other);
            if (other == k || theirs.isEmpty() || mine.isEmpty() || theirs.last() != mine.last())
                continue;
            qsizetype same = 1;
            while (same < mine.size() && same < theirs.size() &&
                   mine.at(mine.size() - 1 - same) == theirs.at(theirs.size() - 1 - same))
                ++same;
            // Shows one part more than the tail the two paths share, but never more than the whole
            // path: a/северная/метан.crd2 and b/южная/метан.crd2 share one part, so two parts are
            // shown.
            depth = std::max(depth, std::min(same + 1, mine.size()));
        }
        QStringList shown = mine.mid(mine.size() - depth);
        QString text = shown.join(QDir::separator());
        // Only a cut path gets the leading mark; a bare name or a whole path gets none.
        if (depth > 1 && depth < mine.size())
            text.prepend(QStringLiteral("…") + QDir::separator());
        texts << text;
    }
    return texts;
}
