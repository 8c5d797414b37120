#pragma once
// A minimal ZIP writer for the OpenDocument export: entries are stored uncompressed, which every
// reader accepts and which the OpenDocument "mimetype" entry requires anyway.

#include <QByteArray>
#include <QList>
#include <QString>

namespace report {

class ZipWriter
{
public:
    void add(const QString &name, const QByteArray &data);
    QByteArray finish() const;

    static quint32 crc32(const QByteArray &data);

private:
    struct Entry
    {
        QByteArray name;
        QByteArray data;
        quint32 crc = 0;
    };
    QList<Entry> m_entries;
};

} // namespace report
