#pragma once
// Date-times of the card and of chromatograms: days since 30 December 1899 00:00 local time,
// the fraction being the time of day; 0 means no date.

#include <QDateTime>

namespace cardtime {

// The current local date and time in day-count form.
double Now();
// Local date-time to day count (millisecond precision).
double FromDateTime(const QDateTime &dt);
// Day count to local date-time; an invalid QDateTime for values that are no date-time
// (not finite or outside the years 100 … 9999).
QDateTime ToDateTime(double days);

} // namespace cardtime
