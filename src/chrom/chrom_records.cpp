#include "chrom/chrom_records.h"

#include <QStringDecoder>
#include <QStringEncoder>

QString DecodeChromText(QByteArrayView AText)
{
    // One converter per thread; stateless, because every field is a text of its own.
    thread_local QStringDecoder decoder("windows-1251", QStringConverter::Flag::Stateless);
    return decoder.decode(AText);
}

QByteArray EncodeChromText(const QString &AText)
{
    thread_local QStringEncoder encoder("windows-1251", QStringConverter::Flag::Stateless);
    return encoder.encode(AText);
}
