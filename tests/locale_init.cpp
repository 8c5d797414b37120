// Linked into every test executable: takes the C library's locale from the environment before
// any test runs, as QCoreApplication does in the program. Tests without an application object
// would otherwise stay in the "C" locale and never see what a decimal comma does to number texts.
// A locale asked for but not installed stops the test instead of letting it pass in "C".

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

struct LocaleFromEnvironment
{
    LocaleFromEnvironment()
    {
        if (std::setlocale(LC_ALL, "") != nullptr)
            return;
        const char *wanted = std::getenv("LC_ALL");
        std::fprintf(stderr, "test: the locale %s is not installed (scripts/setup.sh makes it)\n",
                     wanted ? wanted : "of the environment");
        std::exit(1);
    }
};

const LocaleFromEnvironment localeFromEnvironment;

} // namespace
