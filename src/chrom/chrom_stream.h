#pragma once
// A read-only byte stream over a chromatogram file or bytes in memory, with the positioning
// rules of the file format: every read is cut at the end of the data (the caller sees how much
// it got) and no position moves past the end or before the start.
//
// Reads from a device go through one window buffer, so that a whole block of records costs one
// system call, and blocks that are not wanted (the signal) are skipped without being read.

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

class QIODevice;

class TChromStream
{
public:
    // A random-access device is read where needed; a sequential one is read whole first.
    // Positions count from the start of the device's data, whatever its current position.
    // AWindow, when given, is a buffer kept by the caller and reused from file to file.
    explicit TChromStream(QIODevice *ADevice, std::vector<char> *AWindow = nullptr);
    // Bytes that outlive the stream.
    explicit TChromStream(QByteArrayView ABytes);
    TChromStream(const TChromStream &) = delete;
    TChromStream &operator=(const TChromStream &) = delete;

    qint64 Size() const { return m_size; }
    qint64 Position() const { return m_pos; }
    // Moves to APos, clamped to 0 … Size().
    void Seek(qint64 APos);
    // Copies up to ACount bytes from the position into ADest and moves on by what was copied;
    // returns that count (less at the end of the data, or after a device error).
    qint64 Read(void *ADest, qint64 ACount);
    // A hint: the range will be read soon; fetches it with one device read.
    void Prefetch(qint64 APos, qint64 ACount);
    // A device read failed (the data is then treated as ending there).
    bool Failed() const { return m_failed; }

private:
    bool Fill(qint64 APos, qint64 ACount);

    QIODevice *m_device = nullptr;
    QByteArray m_owned;           // a sequential device's data
    const char *m_data = nullptr; // all data in memory, or null when read through the window
    qint64 m_size = 0;
    qint64 m_pos = 0;
    std::vector<char> m_ownWindow;
    std::vector<char> &m_window;
    qint64 m_windowStart = 0;
    qint64 m_windowLength = 0;
    bool m_failed = false;
};
