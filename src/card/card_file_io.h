#pragma once
// Reading a whole outside file into memory with a size bound, for the card file readers.

#include <QByteArray>
#include <QString>

// Reads at most maxBytes; false with a reason (Russian, for the user) when the file is missing,
// is a folder, cannot be opened or read, or is larger than maxBytes.
bool ReadFileBounded(const QString &fileName, qint64 maxBytes, QByteArray *bytes, QString *reason);
