/*
 * Shared test helpers: fuzzyEqual accepts two doubles when their difference is within an absolute
 * or a relative tolerance, and the two macros wrap it to fail the running Qt test with both values
 * printed to 17 significant digits. writeFile and readFile move a whole file through QFile in one
 * call and signal failure only by false or an empty array.
 */
#pragma once
// Helpers shared by the test executables.

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace testutil {

// Relative comparison for doubles computed along different paths.
inline bool fuzzyEqual(double actual, double expected, double relTol = 1e-9, double absTol = 1e-12)
{
    // NaN never equals anything under ==, so this branch makes two NaNs count as equal and a NaN
    // against any number as different.
    if (std::isnan(actual) || std::isnan(expected))
        return std::isnan(actual) && std::isnan(expected);
    const double diff = std::fabs(actual - expected);
    // The absolute bound covers values near zero, where the relative one shrinks: actual 1e-13
    // against 0 passes since 1e-13 <= 1e-12. Otherwise the scale is the larger magnitude:
    // 1000.0000001 against 1000 gives diff 1e-7 <= 1e-9 * 1000.0000001, about 1e-6, so it passes.
    return diff <= absTol || diff <= relTol * std::max(std::fabs(actual), std::fabs(expected));
}

// Whole-file helpers: false or an empty array when the file cannot be written or read.
inline bool writeFile(const QString &APath, const QByteArray &ABytes)
{
    QFile f(APath);
    // WriteOnly truncates an existing file; the result is true only when every byte was written,
    // so a short write also gives false.
    return f.open(QIODevice::WriteOnly) && f.write(ABytes) == ABytes.size();
}

inline QByteArray readFile(const QString &APath)
{
    QFile f(APath);
    // An unreadable file and an empty one both give an empty array, so callers cannot tell them
    // apart.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace testutil

// QCOMPARE for doubles with a relative tolerance; prints both values when they differ.
#define FUZZY_COMPARE(actual, expected)                                                            \
    do {                                                                                           \
        const double a_ = (actual);                                                                \
        const double e_ = (expected);                                                              \
        if (!testutil::fuzzyEqual(a_, e_))                                                         \
            QFAIL(qPrintable(QStringLiteral("%1 = %2, expected %3 (%4)")                           \
                                 .arg(QStringLiteral(#actual))                                     \
                                 .arg(a_, 0, 'g', 17)                                              \
                                 .arg(e_, 0, 'g', 17)                                              \
                                 .arg(QStringLiteral(#expected))));                                \
    } while (false)

// The one tol serves as both the relative and the absolute tolerance: with tol 1e-6, 5e-7 against
// 0 passes by the absolute bound and 100.00005 against 100 by the relative one. The
// do-while(false) makes the macro one statement, and QFAIL returns from the test function.
#define FUZZY_COMPARE_TOL(actual, expected, tol)                                                   \
    do {                                                                                           \
        const double a_ = (actual);                                                                \
        const double e_ = (expected);                                                              \
        if (!testutil::fuzzyEqual(a_, e_, (tol), (tol)))                                           \
            QFAIL(qPrintable(QStringLiteral("%1 = %2, expected %3")                                \
                                 .arg(QStringLiteral(#actual))                                     \
                                 .arg(a_, 0, 'g', 17)                                              \
                                 .arg(e_, 0, 'g', 17)));                                           \
    } while (false)
