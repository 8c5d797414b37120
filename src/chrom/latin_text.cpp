/*
 * Compares two texts character by character, folding only a–z to upper case.
 */
#include "chrom/latin_text.h"

namespace {

char16_t foldLatin(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

} // namespace

bool SameTextLatin(const QString &a, const QString &b)
{
    // Folding never changes the length, so texts of different lengths can never match.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (foldLatin(a.at(i).unicode()) != foldLatin(b.at(i).unicode()))
            return false;
    }
    return true;
}
