#include "chrom/chrom_stream.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace {
// Reads that miss the window fetch at least this much, so small records cost no system call each.
constexpr qint64 kMinFetch = 64 * 1024;
// A prefetch hint beyond this is not taken whole; the window is filled piece by piece instead.
constexpr qint64 kMaxWindow = 32 * 1024 * 1024;
} // namespace

TChromStream::TChromStream(QIODevice *ADevice, std::vector<char> *AWindow)
    : m_device(ADevice), m_window(AWindow ? *AWindow : m_ownWindow)
{
    if (!m_device || !m_device->isReadable())
        return;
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

void TChromStream::Seek(qint64 APos)
{
    m_pos = std::clamp<qint64>(APos, 0, m_size);
}

void TChromStream::Prefetch(qint64 APos, qint64 ACount)
{
    if (m_data || !m_device || m_failed)
        return;
    APos = std::clamp<qint64>(APos, 0, m_size);
    ACount = std::min({ACount, m_size - APos, kMaxWindow});
    if (ACount <= 0)
        return;
    if (APos >= m_windowStart && APos + ACount <= m_windowStart + m_windowLength)
        return;
    Fill(APos, ACount);
}

bool TChromStream::Fill(qint64 APos, qint64 ACount)
{
    if (m_window.size() < static_cast<std::size_t>(ACount))
        m_window.resize(static_cast<std::size_t>(ACount));
    m_windowStart = APos;
    m_windowLength = 0;
    if (!m_device->seek(APos)) {
        m_failed = true;
        return false;
    }
    while (m_windowLength < ACount) {
        const qint64 got =
            m_device->read(m_window.data() + m_windowLength, ACount - m_windowLength);
        if (got < 0) {
            m_failed = true;
            break;
        }
        if (got == 0)
            break; // the file got shorter since it was opened
        m_windowLength += got;
    }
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
    if (!m_device || m_failed)
        return 0;
    char *dest = static_cast<char *>(ADest);
    qint64 done = 0;
    while (done < ACount) {
        const qint64 at = m_pos;
        if (at < m_windowStart || at >= m_windowStart + m_windowLength) {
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
