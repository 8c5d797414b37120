/*
 * Reads chromatogram data from a file, a Qt device or memory through one positioned interface.
 * TChromFile opens only regular files and reads at absolute offsets, with pread on Unix and a
 * QFile seek and read elsewhere. TChromStream keeps a position clamped to its size; memory sources
 * are copied from directly, while files and random-access devices go through a window buffer that
 * Prefetch fills ahead and Read refills on a miss, and a caller may pass its own window to reuse
 * it across streams. A source error sets a failed flag, after which file and device reads return
 * 0, and a source shorter than its reported size lowers the stream's size.
 */
#include "chrom/chrom_stream.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
// Reads that miss the window fetch at least this much, so small records cost no system call each.
constexpr qint64 kMinFetch = 64 * 1024;
// A prefetch hint beyond this is not taken whole; the window is filled piece by piece instead.
constexpr qint64 kMaxWindow = 32 * 1024 * 1024;
} // namespace

// ---- TChromFile ----

TChromFile::TChromFile() = default;

TChromFile::~TChromFile()
{
    Close();
}

#ifdef Q_OS_UNIX

// Plain system calls: a folder of chromatograms is read file after file, and the calls Qt adds
// around each open and read are a fair share of the time of a read that skips the signal.
TChromFile::OpenResult TChromFile::Open(const QString &AFileName)
{
    Close();
    const QByteArray name = QFile::encodeName(AFileName);
    int fd = -1;
    do {
        // Non-blocking, so that opening a pipe does not wait for a writer.
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    // ENOENT and ENOTDIR map to Missing, which the caller reports silently; every other error, and
    // below any file that is not regular such as a folder or pipe, is Failed.
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? OpenResult::Missing : OpenResult::Failed;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return OpenResult::Failed;
    }
    m_fd = fd;
    m_size = st.st_size;
    return OpenResult::Opened;
}

void TChromFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
}

// pread leaves the descriptor's offset alone; EINTR is retried, and a short count or 0 at the end
// is returned as is for Fill to loop on.
qint64 TChromFile::ReadAt(qint64 APos, char *ADest, qint64 ACount)
{
    if (m_fd < 0)
        return -1;
    for (;;) {
        const ssize_t n =
            ::pread(m_fd, ADest, static_cast<size_t>(ACount), static_cast<off_t>(APos));
        if (n >= 0)
            return n;
        if (errno != EINTR)
            return -1;
    }
}

#else

TChromFile::OpenResult TChromFile::Open(const QString &AFileName)
{
    Close();
    const QFileInfo info(AFileName);
    if (!info.exists())
        return OpenResult::Missing;
    if (!info.isFile())
        return OpenResult::Failed;
    // Qt opens files on Windows sharing reading and writing with other programs.
    m_file = std::make_unique<QFile>(AFileName);
    // Unbuffered, because the stream keeps its own window.
    if (!m_file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        m_file.reset();
        return OpenResult::Failed;
    }
    m_size = m_file->size();
    return OpenResult::Opened;
}

void TChromFile::Close()
{
    m_file.reset();
    m_size = 0;
}

qint64 TChromFile::ReadAt(qint64 APos, char *ADest, qint64 ACount)
{
    if (!m_file || !m_file->seek(APos))
        return -1;
    return m_file->read(ADest, ACount);
}

#endif

// ---- TChromStream ----

TChromStream::TChromStream(TChromFile *AFile, std::vector<char> *AWindow)
    : m_file(AFile), m_window(AWindow ? *AWindow : m_ownWindow)
{
    m_size = m_file ? std::max<qint64>(m_file->Size(), 0) : 0;
}

// An unreadable device gives an empty source; a sequential one is read out once here and served
// from the copy.
TChromStream::TChromStream(QIODevice *ADevice, std::vector<char> *AWindow)
    : m_device(ADevice), m_window(AWindow ? *AWindow : m_ownWindow)
{
    if (!m_device || !m_device->isReadable()) {
        m_device = nullptr;
        return;
    }
    if (m_device->isSequential()) {
        m_owned = m_device->readAll();
        m_data = m_owned.constData();
        m_size = m_owned.size();
        m_device = nullptr;
        return;
    }
    m_size = std::max<qint64>(m_device->size(), 0);
}

TChromStream::TChromStream(QByteArrayView ABytes)
    : m_data(ABytes.data()), m_size(ABytes.size()), m_window(m_ownWindow)
{}

// Clamped to 0 through the size, so a seek past the end leaves reads there returning 0.
void TChromStream::Seek(qint64 APos)
{
    m_pos = std::clamp<qint64>(APos, 0, m_size);
}

// Does nothing for memory sources, after a failure, or when the window already covers the range; a
// hint above 32 MiB fills only its first 32 MiB.
void TChromStream::Prefetch(qint64 APos, qint64 ACount)
{
    if (m_data || m_failed || (!m_file && !m_device))
        return;
    APos = std::clamp<qint64>(APos, 0, m_size);
    ACount = std::min({ACount, m_size - APos, kMaxWindow});
    if (ACount <= 0)
        return;
    if (APos >= m_windowStart && APos + ACount <= m_windowStart + m_windowLength)
        return;
    Fill(APos, ACount);
}

qint64 TChromStream::ReadSourceAt(qint64 APos, char *ADest, qint64 ACount)
{
    if (m_file)
        return m_file->ReadAt(APos, ADest, ACount);
    if (!m_device->seek(APos))
        return -1;
    return m_device->read(ADest, ACount);
}

bool TChromStream::Fill(qint64 APos, qint64 ACount)
{
    if (m_window.size() < static_cast<std::size_t>(ACount))
        m_window.resize(static_cast<std::size_t>(ACount));
    m_windowStart = APos;
    m_windowLength = 0;
    while (m_windowLength < ACount) {
        const qint64 got = ReadSourceAt(APos + m_windowLength, m_window.data() + m_windowLength,
                                        ACount - m_windowLength);
        if (got < 0) {
            m_failed = true;
            break;
        }
        if (got == 0)
            break; // the file got shorter since it was opened
        m_windowLength += got;
    }
    // The source ended early without an error, so the size drops to what exists and later reads
    // and seeks stop there.
    if (m_windowLength < ACount && !m_failed)
        m_size = APos + m_windowLength;
    return m_windowLength > 0;
}

qint64 TChromStream::Read(void *ADest, qint64 ACount)
{
    ACount = std::min(ACount, m_size - m_pos);
    if (ACount <= 0)
        return 0;
    if (m_data) {
        std::memcpy(ADest, m_data + m_pos, static_cast<std::size_t>(ACount));
        m_pos += ACount;
        return ACount;
    }
    if ((!m_file && !m_device) || m_failed)
        return 0;
    char *dest = static_cast<char *>(ADest);
    qint64 done = 0;
    while (done < ACount) {
        const qint64 at = m_pos;
        if (at < m_windowStart || at >= m_windowStart + m_windowLength) {
            // A miss fetches at least 64 KiB, so reading 191-byte peak records one by one refills
            // the window about every 343 records; a fill never passes the size or 32 MiB.
            const qint64 want = std::min(std::max(ACount - done, kMinFetch), m_size - at);
            if (want <= 0 || !Fill(at, std::min(want, kMaxWindow)))
                break;
        }
        const qint64 offset = at - m_windowStart;
        const qint64 n = std::min(ACount - done, m_windowLength - offset);
        if (n <= 0)
            break;
        std::memcpy(dest + done, m_window.data() + offset, static_cast<std::size_t>(n));
        done += n;
        m_pos += n;
    }
    return done;
}
