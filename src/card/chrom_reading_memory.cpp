/*
 * Keeps one reading per file path, tied to the file's stamp. Recall answers from memory only when
 * the stamp matches and the same request was kept. Read falls back to the chromatogram module and
 * records what it gave. Prune drops readings of files no longer listed in a folder. A file that
 * failed to load answers every request without a value, and the whole memory is cleared when a new
 * path would pass MaxReadings.
 */
#include "card/chrom_reading_memory.h"

#include "chrom/chrom_module.h"

#include <QSet>

#include <cmath>

using namespace chromfolder;

std::optional<TChromAnswer> TChromReadingMemory::Recall(const QString &APath,
                                                        const TFileStamp &AStamp,
                                                        const TChromRequest &ARequest) const
{
    const auto it = m_readings.constFind(APath);
    // A different stamp means the file changed, so nothing kept for it may answer.
    if (it == m_readings.cend() || !(it->Stamp == AStamp))
        return std::nullopt;
    const TReading &r = *it;
    if (!r.Read)
        return TChromAnswer{false, r.Old, r.Bad, r.DateTime, r.Calibration, NoValue};
    for (const auto &[request, value] : r.Values) {
        if (request == ARequest)
            return TChromAnswer{true, r.Old, r.Bad, r.DateTime, r.Calibration, value};
    }
    return std::nullopt;
}

std::optional<TChromAnswer> TChromReadingMemory::Read(const QString &APath,
                                                      const TFileStamp &AStamp,
                                                      const TChromRequest &ARequest,
                                                      TChromModule &AChrom, int &AReads)
{
    if (std::optional<TChromAnswer> kept = Recall(APath, AStamp, ARequest))
        return kept;
    // Looked up before reading so the size check below knows whether APath would add a new entry.
    auto it = m_readings.find(APath);

    ++AReads;
    const bool read = AChrom.LoadChromFile(APath, false, true, false);
    if (AChrom.LoadChromFileName.isEmpty()) {
        // Not opened: missing, a folder, locked or not permitted. Tried again next time.
        m_readings.remove(APath);
        return std::nullopt;
    }
    // Only a new path clears the memory: reading a known file again never grows the hash.
    if (m_readings.size() >= MaxReadings && it == m_readings.end())
        m_readings.clear();
    TReading &r = m_readings[APath];
    // Values of an older stamp are dropped; values for other requests at the same stamp stay.
    if (!(r.Stamp == AStamp))
        r.Values.clear();
    r.Stamp = AStamp;
    r.Read = read;
    // A damaged header may look outdated; damaged is what it is.
    r.Bad = AChrom.BadChrom;
    r.Old = AChrom.OldChrom && !r.Bad;
    r.DateTime = AChrom.Chrom.dtDateTime();
    r.Calibration = AChrom.Chrom.bStart_ContrGrad() != 0;
    double value = NoValue;
    if (read) {
        // A component the chromatogram did not identify, or a value that is no number,
        // gives no value: never a silent 0 in the card.
        value = AChrom.FindComponentValue(ARequest.CompName, ARequest.Kind).value_or(NoValue);
        if (!std::isfinite(value))
            value = NoValue;
        // Values keeps insertion order, so with four kept a fifth request removes the first.
        if (r.Values.size() >= MaxRequests)
            r.Values.erase(r.Values.begin());
        r.Values.emplace_back(ARequest, value);
    } else {
        r.Values.clear();
    }
    return TChromAnswer{read, r.Old, r.Bad, r.DateTime, r.Calibration, value};
}

void TChromReadingMemory::Prune(const QDir &ADir, const std::vector<TDirEntry> &AListed,
                                qsizetype AAnswered)
{
    if (m_readings.size() <= AAnswered)
        return;
    QString prefix = joinPath(ADir, QString());
    if (!prefix.endsWith(QDir::separator()))
        prefix += QDir::separator();
    QSet<QString> listed;
    listed.reserve(qsizetype(AListed.size()));
    for (const TDirEntry &e : AListed)
        listed.insert(e.Name);
    for (auto it = m_readings.begin(); it != m_readings.end();) {
        const QString &path = it.key();
        // Only files directly inside ADir are pruned: a separator after the prefix marks a
        // subfolder, and other folders' paths fail the prefix test.
        if (path.startsWith(prefix) && path.indexOf(QDir::separator(), prefix.size()) < 0 &&
            !listed.contains(path.mid(prefix.size())))
            it = m_readings.erase(it);
        else
            ++it;
    }
}
