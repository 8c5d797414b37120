#include "card/date_time.h"

#include <cmath>

namespace cardtime {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
// Day counts of 1 Jan 100 and 31 Dec 9999, the range a day count can stand for.
constexpr double kMinDays = -657434.0;
constexpr double kMaxDays = 2958466.0;
} // namespace

double Now()
{
    return FromDateTime(QDateTime::currentDateTime());
}

double FromDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0;
    const qint64 days = kEpoch.daysTo(dt.date());
    const double frac = dt.time().msecsSinceStartOfDay() / kMsPerDay;
    // Before the epoch the fraction still counts forward from midnight, stored as its absolute.
    return days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac;
}

QDateTime ToDateTime(double days)
{
    if (!std::isfinite(days) || days < kMinDays || days >= kMaxDays)
        return {};
    const double whole = std::trunc(days);
    double frac = std::fabs(days - whole);
    qint64 ms = std::llround(frac * kMsPerDay);
    qint64 dayOffset = static_cast<qint64>(whole);
    if (ms >= static_cast<qint64>(kMsPerDay)) {
        ms -= static_cast<qint64>(kMsPerDay);
        dayOffset += days >= 0 ? 1 : -1;
    }
    const QDate date = kEpoch.addDays(dayOffset);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

} // namespace cardtime
