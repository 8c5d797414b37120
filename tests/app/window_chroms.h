#pragma once
// Chromatograms of one component for the window tests: a file, and a folder of numbered files
// with known values, analysed an hour apart.

#include "fixtures/chrom_writer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>

namespace windowtest {

inline const QString Comp = QStringLiteral("Метан");
constexpr double BaseDay = 45000.0;

struct ChromKind
{
    bool Calibration = false;
    // Its modification time put 10 s back, so that the folder test does not take it for a file
    // still being written.
    bool Settled = true;
};

// A chromatogram of `Comp` with `value` as its first concentration, analysed `index` hours
// after the base day.
inline fixtures::ChromFileWriter chromOf(double value, int index, ChromKind kind = {})
{
    fixtures::ChromFileWriter w;
    w.SetConcNames(QStringLiteral("Концентрация"), QStringLiteral("Масса"));
    w.SetDateTime(BaseDay + index / 24.0);
    w.SetCalibration(kind.Calibration);
    w.AddIdentified(Comp, value, value * 2, 1.0, 100.0, 10.0);
    return w;
}

inline bool writeChrom(const QString &path, double value, int index, ChromKind kind = {})
{
    if (!chromOf(value, index, kind).WriteTo(path))
        return false;
    if (!kind.Settled)
        return true;
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTime().addSecs(-10),
                            QFileDevice::FileModificationTime);
}

// The first-concentration values of the folder's files "c<k>.chr", k = first … first+count-1.
inline double valueOf(int k)
{
    return 10.0 + 0.1 * (k % 7);
}

// The name of file k of a folder: "c007.chr", "c1234.chr".
inline QString chromName(const QString &dir, int k)
{
    return dir + QStringLiteral("/c%1.chr").arg(k, 3, 10, QLatin1Char('0'));
}

// writeFolder for folders of thousands: each file written plainly, settled, without the
// synchronised save of writeChrom (which costs a disk flush a file).
inline bool writeBigFolder(const QString &dir, int first, int count)
{
    if (!QDir().mkpath(dir))
        return false;
    const QDateTime settled = QDateTime::currentDateTime().addSecs(-10);
    for (int k = first; k < first + count; ++k) {
        QFile file(chromName(dir, k));
        const QByteArray bytes = chromOf(valueOf(k), k).Build();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
            !file.setFileTime(settled, QFileDevice::FileModificationTime))
            return false;
    }
    return true;
}

inline bool writeFolder(const QString &dir, int first, int count)
{
    if (!QDir().mkpath(dir))
        return false;
    for (int k = first; k < first + count; ++k)
        if (!writeChrom(chromName(dir, k), valueOf(k), k))
            return false;
    return true;
}

} // namespace windowtest
