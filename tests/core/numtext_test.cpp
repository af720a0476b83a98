/*
 * Tests the three helpers that turn typed text into numbers. LeadingInteger reads a decimal number
 * from the front of a string, with an optional exponent marked by e, E, d or D. It rounds halves
 * to even and saturates at the 32-bit limits. LeadingHex16 reads hex digits up to the first other
 * character and gives them as a signed 16-bit value. StrictByte accepts only whole strings of
 * digits from 0 to 255. The last test shows a decimal point is read as a point even while a comma
 * locale is active.
 */
#include "document/numtext.h"

#include <clocale>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

using namespace korvane;

TEST(NumberText, LeadingNumberRoundedHalfToEven)
{
    struct Case {
        const char* text;
        long long value;
    };
    // Worked cases: "2.5" gives 2 and "3.5" gives 4 (half to even). "1e" and "1e+" stop before the
    // unfinished exponent and give 1. "9e99" saturates at 2147483647. Leading spaces and a sign
    // are read, but any other leading character gives 0.
    for (const Case c : {Case{"", 0}, Case{"7", 7}, Case{"07", 7}, Case{"-7", -7}, Case{"7x", 7}, Case{"x7", 0},
                         Case{".5", 0}, Case{".6", 1}, Case{"2.5", 2}, Case{"3.5", 4}, Case{"  12", 12},
                         Case{"+3", 3}, Case{"-", 0}, Case{"1e3", 1000}, Case{"1e", 1}, Case{"9e99", 2147483647},
                         Case{"-9e99", -2147483648LL}, Case{"1E3", 1000}, Case{"1d3", 1000}, Case{"1D2", 100},
                         Case{"1e+2", 100}, Case{"2.5e1", 25}, Case{"1e-1", 0}, Case{"6e-1", 1}, Case{"1e+", 1},
                         Case{"12e2x", 1200}, Case{"-1.5e3", -1500}, Case{"e3", 0}}) {
        EXPECT_EQ(LeadingInteger(c.text), c.value) << c.text;
    }
}

TEST(NumberText, HexReadsUpToTheFirstOtherCharacter)
{
    struct Case {
        const char* text;
        int value;
    };
    // "FFFE" is 65534, and read as signed 16-bit that is 65534 − 65536 = −2. "CFE" stays below
    // 0x8000 and so stays positive. A leading space stops the read at once, giving 0.
    for (const Case c : {Case{"", 0}, Case{"FE", 254}, Case{"fe", 254}, Case{"CFE", 0xCFE}, Case{"FFFE", -2},
                         Case{"FFFF", -1}, Case{"8000", -32768}, Case{"1G2", 1}, Case{" 5", 0}}) {
        EXPECT_EQ(LeadingHex16(c.text), c.value) << c.text;
    }
}

TEST(NumberText, StrictByteAcceptsOnlyWholeNumbersUpTo255)
{
    EXPECT_EQ(StrictByte("0"), 0);
    EXPECT_EQ(StrictByte("255"), 255);
    // Any character outside the digits, or a value past 255, refuses the whole text; nothing is
    // read partially.
    for (const char* bad : {"", "256", "-1", "1.5", " 1", "a", "1a"})
        EXPECT_FALSE(StrictByte(bad).has_value()) << bad;
}

// The desktop's locale is the program's (Qt sets it at start-up); a decimal
// comma there must not change what "3.5" typed into a box means.
TEST(NumberText, DecimalPointWhateverTheLocale)
{
    // The name is copied into a std::string because the pointer setlocale returns may be
    // overwritten by the next setlocale call.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    const char* commaLocale = nullptr;
    // Locale names are spelled differently between systems, so several are tried and the first
    // accepted one is kept.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            commaLocale = name;
            break;
        }
    // A machine with no such locale installed still has the sources to make
    // one; glibc finds it through LOCPATH.
    QTemporaryDir made;
    if (!commaLocale && made.isValid()) {
        // localedef compiles the locale into the temporary folder, and its output is discarded so
        // only the exit status matters.
        const QString command = "localedef -i de_DE -f UTF-8 '" + made.path() + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.toLocal8Bit().constData()) == 0) {
            // LOCPATH makes setlocale look in the temporary folder, where the locale was just
            // compiled.
            qputenv("LOCPATH", made.path().toLocal8Bit());
            if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
                commaLocale = "de_DE.UTF-8 (made for the test)";
        }
    }
    if (!commaLocale)
        GTEST_SKIP() << "no locale with a decimal comma is installed or can be made";
    // Both values are read while the comma locale is active. The locale and LOCPATH are then put
    // back before anything else runs.
    const long long half = LeadingInteger("3.5");
    const long long above = LeadingInteger("2.6e0");
    std::setlocale(LC_NUMERIC, saved.c_str());
    qunsetenv("LOCPATH");
    // A parser bound to the locale would stop at the point and give 3 for both texts; 4 proves
    // "3.5" was read whole and rounded half to even.
    EXPECT_EQ(half, 4) << commaLocale;
    EXPECT_EQ(above, 3) << commaLocale;
}
