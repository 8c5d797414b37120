#pragma once
// Short texts for lists of files: the file name, and as many folders above it as it takes to
// tell apart files of the same name in different folders ("…/северная/метан.crd2").

#include <QStringList>

QStringList DistinctPathTexts(const QStringList &AFiles);
