#pragma once
// The card module's memory of chromatogram readings: what each file gave (read or not, outdated,
// damaged, date-time, calibration, and the values of the latest requests), by path and stamp. A
// folder read again reads only the files that are new or changed; the answers are those of a
// full read.

#include "card/chrom_folder.h"

#include <QDir>
#include <QHash>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class TChromModule;

class TChromReadingMemory
{
public:
    // Readings kept at most; beyond it the memory starts afresh.
    static constexpr qsizetype MaxReadings = 250000;
    // Requests (component and value kind) whose values one reading keeps.
    static constexpr std::size_t MaxRequests = 4;

    // The file as the chromatogram module reads it for ARequest, from memory when the file has
    // the stamp it had when it was read (else read with AChrom, counted in AReads). Nothing when
    // the file could not be opened (missing, a folder, locked): tried again next time.
    std::optional<chromfolder::TChromAnswer> Read(const QString &APath,
                                                  const chromfolder::TFileStamp &AStamp,
                                                  const chromfolder::TChromRequest &ARequest,
                                                  TChromModule &AChrom, int &AReads);
    // Forgets the readings of the files of ADir that are not in AListed. AAnswered readings
    // were met in this pass: when they are all there are, none is stale.
    void Prune(const QDir &ADir, const std::vector<chromfolder::TDirEntry> &AListed,
               qsizetype AAnswered);
    void Forget(const QString &APath) { m_readings.remove(APath); }
    // The answer kept for the file at that stamp, without reading it; nothing when none is kept.
    std::optional<chromfolder::TChromAnswer>
    Recall(const QString &APath, const chromfolder::TFileStamp &AStamp,
           const chromfolder::TChromRequest &ARequest) const;

private:
    // What one read of a chromatogram file gave, for the filters and the card.
    struct TReading
    {
        chromfolder::TFileStamp Stamp;
        bool Read = false; // LoadChromFile answered true
        bool Old = false;  // outdated format
        bool Bad = false;  // damaged or incomplete (BadChrom)
        double DateTime = 0;
        bool Calibration = false;
        // The values of the latest requests; a file that was not read has none.
        std::vector<std::pair<chromfolder::TChromRequest, double>> Values;
    };
    QHash<QString, TReading> m_readings;
};
