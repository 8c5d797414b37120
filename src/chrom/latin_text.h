#pragma once
// Texts compared without regard to the case of the Latin letters A–Z only, as the data system
// compares component names and file names; every other character, Cyrillic letters included,
// must be the same.

#include <QString>

bool SameTextLatin(const QString &a, const QString &b);
