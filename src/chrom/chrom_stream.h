#pragma once
// Read-only access to chromatogram files, and a byte stream over a file, a device or bytes in
// memory with the positioning rules of the file format: every read is cut at the end of the data
// (the caller sees how much it got) and no position moves past the end or before the start.
//
// Reads from a file or device go through one window buffer, so that a whole block of records
// costs one system call, and blocks that are not wanted (the signal) are skipped unread.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <vector>

class QFile;
class QIODevice;

// A chromatogram file opened for reading only, without any lock: the data system may still hold
// it open for writing. Only regular files open; a pipe or device named like a chromatogram
// would block or never end.
class TChromFile
{
public:
    enum class OpenResult
    {
        Opened,
        Missing, // no file of that name
        Failed,  // exists but cannot be opened for reading (locked, no permission, a folder)
    };

    TChromFile();
    ~TChromFile();
    TChromFile(const TChromFile &) = delete;
    TChromFile &operator=(const TChromFile &) = delete;

    OpenResult Open(const QString &AFileName);
    void Close();
    qint64 Size() const { return m_size; }
    // Reads up to ACount bytes at APos; the count read, 0 at the end, -1 on an error.
    qint64 ReadAt(qint64 APos, char *ADest, qint64 ACount);

private:
#ifdef Q_OS_UNIX
    int m_fd = -1;
#else
    std::unique_ptr<QFile> m_file;
#endif
    qint64 m_size = 0;
};

class TChromStream
{
public:
    // AWindow, when given, is a buffer kept by the caller and reused from file to file.
    explicit TChromStream(TChromFile *AFile, std::vector<char> *AWindow = nullptr);
    // A random-access device is read where needed; a sequential one is read whole first.
    // Positions count from the start of the device's data, whatever its current position.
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
    // returns that count (less at the end of the data, or after a read error).
    qint64 Read(void *ADest, qint64 ACount);
    // A hint: the range will be read soon; fetches it with one read.
    void Prefetch(qint64 APos, qint64 ACount);
    // A read of the file or device failed (the data is then treated as ending there).
    bool Failed() const { return m_failed; }

private:
    bool Fill(qint64 APos, qint64 ACount);
    qint64 ReadSourceAt(qint64 APos, char *ADest, qint64 ACount);

    TChromFile *m_file = nullptr;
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
