#pragma once
// Record layouts of the chromatogram result file written by the chromatography data system.
//
// Records are packed and little-endian, so doubles sit at odd offsets. Each record is kept as
// its raw bytes of known size; the accessors decode a field from those bytes with memcpy and an
// explicit byte order, so no access is unaligned or type-punned on any compiler. Bytes that the
// program does not interpret stay as they came.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace chromle {

template <typename T> inline T load(const std::uint8_t *p)
{
    static_assert(std::is_arithmetic_v<T>);
    if constexpr (std::is_floating_point_v<T>) {
        using U = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
        return std::bit_cast<T>(load<U>(p));
    } else {
        using U = std::make_unsigned_t<T>;
        U v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            v = static_cast<U>(v | static_cast<U>(static_cast<U>(p[i]) << (8 * i)));
        return static_cast<T>(v);
    }
}

template <typename T> inline void store(std::uint8_t *p, T value)
{
    static_assert(std::is_arithmetic_v<T>);
    if constexpr (std::is_floating_point_v<T>) {
        using U = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
        store<U>(p, std::bit_cast<U>(value));
    } else {
        using U = std::make_unsigned_t<T>;
        const U v = static_cast<U>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i)
            p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

} // namespace chromle

// Raw bytes of one record of known size N with typed little-endian field access.
template <int N> struct TChromRecord
{
    static constexpr int Size = N;
    std::array<std::uint8_t, N> Bytes{};

    template <typename T> T get(int offset) const
    {
        Q_ASSERT(offset >= 0 && offset + int(sizeof(T)) <= N);
        return chromle::load<T>(Bytes.data() + offset);
    }
    template <typename T> void set(int offset, T value)
    {
        Q_ASSERT(offset >= 0 && offset + int(sizeof(T)) <= N);
        chromle::store<T>(Bytes.data() + offset, value);
    }
    // A text field: its bytes up to the first zero byte or the end of the field.
    QByteArrayView text(int offset, int length) const
    {
        Q_ASSERT(offset >= 0 && length >= 0 && offset + length <= N);
        const auto *p = reinterpret_cast<const char *>(Bytes.data() + offset);
        const void *zero = std::memchr(p, 0, static_cast<std::size_t>(length));
        return QByteArrayView(p, zero ? static_cast<const char *>(zero) - p : length);
    }
    // Writes a text field: as many bytes as fit, zero-filled behind.
    void setText(int offset, int length, QByteArrayView value)
    {
        Q_ASSERT(offset >= 0 && length >= 0 && offset + length <= N);
        std::uint8_t *p = Bytes.data() + offset;
        std::memset(p, 0, static_cast<std::size_t>(length));
        const qsizetype n = std::min<qsizetype>(value.size(), length);
        if (n > 0)
            std::memcpy(p, value.data(), static_cast<std::size_t>(n));
    }
    void clear() { Bytes.fill(0); }
};

// A numeric field: NAME() reads it, set_NAME(v) writes it.
#define CHROM_FIELD(TYPE, NAME, OFFSET)                                                            \
    static constexpr int off_##NAME = OFFSET;                                                      \
    TYPE NAME() const                                                                              \
    {                                                                                              \
        return get<TYPE>(OFFSET);                                                                  \
    }                                                                                              \
    void set_##NAME(TYPE value)                                                                    \
    {                                                                                              \
        set<TYPE>(OFFSET, value);                                                                  \
    }
// A numeric array field of COUNT entries.
#define CHROM_ARRAY(TYPE, NAME, OFFSET, COUNT)                                                     \
    static constexpr int off_##NAME = OFFSET;                                                      \
    static constexpr int count_##NAME = COUNT;                                                     \
    TYPE NAME(int i) const                                                                         \
    {                                                                                              \
        Q_ASSERT(i >= 0 && i < COUNT);                                                             \
        return get<TYPE>(OFFSET + i * int(sizeof(TYPE)));                                          \
    }                                                                                              \
    void set_##NAME(int i, TYPE value)                                                             \
    {                                                                                              \
        Q_ASSERT(i >= 0 && i < COUNT);                                                             \
        set<TYPE>(OFFSET + i * int(sizeof(TYPE)), value);                                          \
    }
// A text field of LENGTH bytes in the data system's 8-bit code page.
#define CHROM_TEXT(NAME, OFFSET, LENGTH)                                                           \
    static constexpr int off_##NAME = OFFSET;                                                      \
    static constexpr int len_##NAME = LENGTH;                                                      \
    QByteArrayView NAME() const                                                                    \
    {                                                                                              \
        return text(OFFSET, LENGTH);                                                               \
    }                                                                                              \
    void set_##NAME(QByteArrayView value)                                                          \
    {                                                                                              \
        setText(OFFSET, LENGTH, value);                                                            \
    }

// Header of the file; its stored length is also the offset of the signal block.
struct INFORM_CHROM : TChromRecord<12151>
{
    CHROM_FIELD(std::uint8_t, bChrom_Version, 0)
    CHROM_TEXT(szKey_Chrom, 1, 14)
    CHROM_FIELD(std::int32_t, iLong_DatChrom, 15)
    CHROM_FIELD(std::int32_t, iLong_Peak, 19)
    CHROM_FIELD(std::int32_t, iLong_Ident, 23)
    CHROM_FIELD(std::int32_t, iLong_Group, 27)
    CHROM_FIELD(std::int32_t, iLong_Calc, 31)
    CHROM_FIELD(std::uint8_t, bNum_BasWrk, 79)
    CHROM_FIELD(std::int32_t, lSize_Method, 1847)
    CHROM_ARRAY(std::int32_t, iChrom_NP, 1851, 10)
    CHROM_FIELD(std::int32_t, iChrom_Ident, 1891)
    CHROM_FIELD(std::int32_t, iChrom_Group, 1895)
    CHROM_FIELD(std::int32_t, lChrom_Long, 2059)
    CHROM_FIELD(double, dtDateTime, 2484)
    CHROM_FIELD(std::int32_t, iLong_Static, 2506)
    CHROM_FIELD(std::uint8_t, bOut_Static, 2510)
    CHROM_FIELD(std::int32_t, iLong_Journal, 2592)
    CHROM_FIELD(std::int32_t, iNum_Journal, 2596)
    CHROM_TEXT(szName_Conc1, 2789, 61)
    CHROM_TEXT(szName_Conc2, 2850, 61)
    CHROM_TEXT(szName_Conc3, 2911, 61)
    CHROM_FIELD(std::uint8_t, bStart_ContrGrad, 10081)
    CHROM_FIELD(double, dtDateTimeProba, 12126)
};

// The processing method; its stored length is given by its own iLong_Method.
struct TYPE_METHOD : TChromRecord<15902>
{
    CHROM_FIELD(std::uint8_t, bMet_Version, 0)
    CHROM_TEXT(szKey_Method, 1, 14)
    CHROM_FIELD(std::int32_t, iLong_Method, 15)
    CHROM_FIELD(std::int32_t, iLong_Comp, 19)
    CHROM_FIELD(std::int32_t, iLong_Group, 23)
    CHROM_FIELD(std::int32_t, iLong_Comp_Grad, 27)
    CHROM_FIELD(std::int32_t, iLong_Group_Grad, 31)
    CHROM_FIELD(std::int32_t, iLong_Comp_Point, 35)
    CHROM_FIELD(std::int32_t, iLong_Group_Point, 39)
    CHROM_FIELD(std::int32_t, iMax_Comp, 87)
    CHROM_FIELD(std::int32_t, iMax_Group, 91)
    CHROM_TEXT(szName, 95, 71)
    CHROM_TEXT(szComment, 166, 497)
};

// One component of the method.
struct TYPE_COMP : TChromRecord<733>
{
    CHROM_FIELD(std::uint8_t, bComp_Version, 0)
    CHROM_TEXT(szComp_Name, 1, 51)
    CHROM_FIELD(double, dComp_Time, 52)
};

// One group of the method.
struct TYPE_GROUP : TChromRecord<702>
{
    CHROM_FIELD(std::uint8_t, bGroup_Version, 0)
    CHROM_TEXT(szGroup_Name, 1, 51)
};

// Calibration of a component or a group; iNum_PointAll point records follow it in the file.
struct TYPE_GRAD : TChromRecord<883>
{
    CHROM_FIELD(std::int32_t, iNum_PointAll, 0)
};
using TYPE_COMP_GRAD = TYPE_GRAD;
using TYPE_GROUP_GRAD = TYPE_GRAD;

// One calibration point of a component or a group.
struct TYPE_POINT : TChromRecord<302>
{
    CHROM_TEXT(szName_Chrom, 178, 21)
    CHROM_TEXT(szDate, 199, 9)
    CHROM_TEXT(szTime, 208, 9)
};
using TYPE_COMP_POINT = TYPE_POINT;
using TYPE_GROUP_POINT = TYPE_POINT;

// One peak of the peak table.
struct INFORM_PEAK : TChromRecord<191>
{
    CHROM_FIELD(std::int32_t, lNbpp, 0)
    CHROM_FIELD(std::int32_t, lBpp, 4)
    CHROM_FIELD(std::int32_t, lNmax, 8)
    CHROM_FIELD(std::int32_t, lMax, 12)
    CHROM_FIELD(std::int32_t, iGrbpp, 16)
    CHROM_FIELD(std::uint16_t, wStype, 20)
    CHROM_FIELD(std::int32_t, lEpp, 22)
    CHROM_FIELD(std::int32_t, lNepp, 26)
    CHROM_FIELD(std::int32_t, lBpp_Base, 30)
    CHROM_FIELD(std::int32_t, lEpp_Base, 34)
    CHROM_FIELD(double, dS, 38)
    CHROM_FIELD(double, dRetime, 46)
    CHROM_FIELD(double, dArea, 54)
    CHROM_FIELD(double, dHeight, 62)
    CHROM_FIELD(double, dBpp, 70)
    CHROM_FIELD(double, dRelVol, 78)
    CHROM_FIELD(double, dCHeight, 86)
    CHROM_FIELD(double, dCArea, 94)
    CHROM_FIELD(std::int32_t, iComp, 102)
    CHROM_FIELD(double, dIndex, 106)
    CHROM_FIELD(std::uint8_t, bWrk1, 114)
    CHROM_FIELD(double, dReerrA, 115)
    CHROM_FIELD(double, dReerrH, 123)
    CHROM_FIELD(double, dVarP, 131)
    CHROM_FIELD(std::uint8_t, bDet, 139)
    CHROM_FIELD(double, dKHeight, 140)
    CHROM_FIELD(double, dKArea, 148)
    CHROM_FIELD(std::uint8_t, bStype2, 156)
    CHROM_FIELD(double, dWidth, 157)
    CHROM_FIELD(double, dAsymmetry, 165)
    CHROM_FIELD(double, dEfficiency, 173)
    CHROM_ARRAY(std::uint16_t, wGroup, 181, 5) // wGroup1 … wGroup5
};

// Result of one identified component.
struct TChromIdent : TChromRecord<57>
{
    CHROM_FIELD(double, dConc1, 0)       // the first concentration value (named by szName_Conc1)
    CHROM_FIELD(double, dConc2, 8)       // the second concentration value (named by szName_Conc2)
    CHROM_FIELD(std::int32_t, iPeak, 41) // index of the component's peak in the peak table
    CHROM_FIELD(std::int32_t, iComp, 45) // index of the component in the method's list
};

// Result of one group; not interpreted.
struct TChromGroupResult : TChromRecord<57>
{};

// Statistics of one component; not interpreted.
struct TChromCompStat : TChromRecord<128>
{};

// One journal entry.
struct INFORM_JOURNAL : TChromRecord<66>
{
    CHROM_FIELD(std::int32_t, lTime, 0)
    CHROM_TEXT(szName, 4, 61)
    CHROM_FIELD(std::uint8_t, bType, 65)
};

#undef CHROM_FIELD
#undef CHROM_ARRAY
#undef CHROM_TEXT

// Format version of current files; a lower one marks an outdated file.
inline constexpr int ChromCurrentVersion = 14;
// Method format version of current files (not checked by the reader).
inline constexpr int ChromMethodVersion = 12;

// Text fields are in the data system's Windows ANSI code page, Windows-1251 (Cyrillic). One
// byte is one character; a character the code page lacks is written as "?".
QString DecodeChromText(QByteArrayView AText);
QByteArray EncodeChromText(const QString &AText);
