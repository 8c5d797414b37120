/*
 * Builds a ZIP archive in memory with uncompressed entries. add() stores the name as UTF-8
 * together with the data and its CRC-32. finish() writes each entry's local header and data, and
 * collects the matching central-directory records in a second buffer, each with its header's
 * offset. It then appends that directory and the end record. Entries appear in the order they were
 * added, and finish() can be called again for the same result.
 */
#include "reports/zip_writer.h"

#include <array>

namespace report {

namespace {

void put16(QByteArray &out, quint32 v)
{
    // Little-endian: v = 0x0800 appends the bytes 0x00, 0x08.
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

constexpr std::array<quint32, 256> makeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr auto CrcTable = makeCrcTable();

// 1 January 1980, the earliest date a ZIP entry can carry: the archive does not depend on the
// clock.
constexpr quint32 DosTime = 0;
// DOS date bits: years since 1980 from bit 9, month in bits 5–8, day in bits 0–4. That gives year
// 0, month 1, day 1.
constexpr quint32 DosDate = (0 << 9) | (1 << 5) | 1;

} // namespace

quint32 ZipWriter::crc32(const QByteArray &data)
{
    quint32 c = 0xFFFFFFFFu;
    for (char ch : data)
        c = CrcTable[(c ^ static_cast<quint8>(ch)) & 0xFF] ^ (c >> 8);
    // Starts from all ones and inverts at the end; empty data gives 0xFFFFFFFF ^ 0xFFFFFFFF = 0.
    return c ^ 0xFFFFFFFFu;
}

void ZipWriter::add(const QString &name, const QByteArray &data)
{
    m_entries.append({name.toUtf8(), data, crc32(data)});
}

QByteArray ZipWriter::finish() const
{
    QByteArray out;
    QByteArray central;
    for (const Entry &e : m_entries) {
        // Taken before the header is written: the central record must point at where this local
        // header begins.
        const auto offset = static_cast<quint32>(out.size());
        // Local file header.
        put32(out, 0x04034b50);
        put16(out, 20);     // version needed
        put16(out, 0x0800); // names in UTF-8
        put16(out, 0);      // stored
        put16(out, DosTime);
        put16(out, DosDate);
        put32(out, e.crc);
        // The compressed and uncompressed sizes are equal because entries are stored, not
        // compressed.
        put32(out, static_cast<quint32>(e.data.size()));
        put32(out, static_cast<quint32>(e.data.size()));
        put16(out, static_cast<quint32>(e.name.size()));
        put16(out, 0);
        out += e.name;
        out += e.data;
        // Central directory entry.
        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, 20);
        put16(central, 0x0800);
        put16(central, 0);
        put16(central, DosTime);
        put16(central, DosDate);
        put32(central, e.crc);
        put32(central, static_cast<quint32>(e.data.size()));
        put32(central, static_cast<quint32>(e.data.size()));
        put16(central, static_cast<quint32>(e.name.size()));
        put16(central, 0); // extra
        put16(central, 0); // comment
        put16(central, 0); // disk
        put16(central, 0); // internal attributes
        put32(central, 0); // external attributes
        put32(central, offset);
        central += e.name;
    }
    // The directory begins right after the last entry's data, and the end record points there.
    const auto centralOffset = static_cast<quint32>(out.size());
    out += central;
    put32(out, 0x06054b50);
    // Both disk numbers are 0; the entry count is written twice, once for this disk and once in
    // total.
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<quint32>(m_entries.size()));
    put16(out, static_cast<quint32>(m_entries.size()));
    put32(out, static_cast<quint32>(central.size()));
    put32(out, centralOffset);
    // Archive comment length 0.
    put16(out, 0);
    return out;
}

} // namespace report
