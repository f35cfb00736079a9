/*
 * Runs two ways of reading the same time clock bytes against each other. Each entry of kCases adds
 * records to a fresh AfdBuilder; the one test does so for three layouts and two line ends, adds a
 * trailer unless the case writes its own, and compares readAfd with readAfdLineByLine. No expected
 * records or messages are written down, so a mistake that both ways share would not show here.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "AfdBuilder.h"
#include "timeclock/AfdReader.h"
#include "timeclock/Testing.h"

// The reader takes the usual punch at once and every other line the whole way. Each case mixes
// punches it takes at once with lines next to them that are wrong, or right in a less usual
// form, and the file must read exactly as it does with every line taken the whole way: the same
// records, the same problems, the same counts.
namespace {

using afdtest::AfdBuilder;
using afdtest::Crc;
using afdtest::Stamp;
using timeclock::Layout;

constexpr const char* kCpfA = "52998224725";
constexpr const char* kCpfB = "11144477735";
constexpr const char* kPisA = "17023881830";
constexpr const char* kCpfWrong = "52998224726";

std::string keyField(const AfdBuilder& b, std::string_view key) {
    return b.is671() ? afdtest::cpfField(key) : afdtest::pisField(key);
}

// Two employees' days, each punch of the usual form.
void usualDays(AfdBuilder& b, int from, int to) {
    // Eight punches a day, the two employees three minutes apart, so consecutive lines differ in
    // number and every other line repeats the one before last.
    for (int day = from; day <= to; ++day) {
        for (int hour : {8, 12, 13, 17}) {
            b.punch({2021, 3, day, hour, 0}, keyField(b, kCpfA));
            b.punch({2021, 3, day, hour, 3}, keyField(b, b.is671() ? kCpfB : kPisA));
        }
    }
}

// The builder comes in with its header already written. A plain function pointer is enough because
// the lambdas capture nothing.
struct Case {
    const char* name;
    void (*write)(AfdBuilder&);
};

const Case kCases[] = {
    {"usual punches only", [](AfdBuilder& b) { usualDays(b, 1, 3); }},
    {"a check code one off, then usual punches",
     [](AfdBuilder& b) {
         usualDays(b, 1, 1);
         // Has no effect on the bytes in 1510, whose records carry no check code; there the case
         // is one more usual punch.
         b.punch({2021, 3, 2, 8, 0}, keyField(b, kCpfA)).badCrc = true;
         usualDays(b, 2, 2);
     }},
    {"the other check code variant midway, in lower case",
     [](AfdBuilder& b) {
         usualDays(b, 1, 1);
         afdtest::Line& l = b.punch({2021, 3, 2, 8, 0}, keyField(b, kCpfA));
         l.crc = Crc::Kermit;
         l.lowerCaseHex = true;
         usualDays(b, 2, 3);
     }},
    {"a number whose check digits fail, punched again and again",
     [](AfdBuilder& b) {
         // The number comes back on three days with the usual ones between, so its repeats are
         // compared as well as its first line.
         for (int day = 1; day <= 3; ++day) {
             b.punch({2021, 3, day, 8, 0}, keyField(b, kCpfWrong));
             usualDays(b, day, day);
         }
     }},
    {"gaps, a repeated NSR and one out of order",
     [](AfdBuilder& b) {
         // The NSRs written are 1 to 8, then 12 to 19 after the gap, then 19 to 26 with 19
         // repeated, then 2 to 9.
         usualDays(b, 1, 1);
         b.skipNsr(3);
         usualDays(b, 2, 2);
         b.setNextNsr(b.nextNsr() - 1);
         usualDays(b, 3, 3);
         b.setNextNsr(2);
         usualDays(b, 4, 4);
     }},
    {"dates and times that do not exist, and the same date again",
     [](AfdBuilder& b) {
         usualDays(b, 1, 1);
         b.punch({2021, 2, 29, 8, 0}, keyField(b, kCpfA));
         b.punch({2021, 3, 2, 24, 0}, keyField(b, kCpfA));
         b.punch({2021, 3, 2, 8, 60}, keyField(b, kCpfA));
         // Day 1 comes again after the three wrong stamps, so a good date follows bad ones and has
         // itself been seen before.
         usualDays(b, 1, 2);
     }},
    {"punches cut short, with blanks after them, with bytes after them",
     [](AfdBuilder& b) {
         usualDays(b, 1, 1);
         // Twenty characters end inside the date and time in each layout, before the employee's
         // number.
         b.punch({2021, 3, 2, 8, 0}, keyField(b, kCpfA)).cutTo = 20;
         b.punch({2021, 3, 2, 8, 1}, keyField(b, kCpfA)).extra = "   ";
         b.punch({2021, 3, 2, 8, 2}, keyField(b, kCpfA)).extra = "x";
         b.punch({2021, 3, 2, 8, 3}, keyField(b, kCpfA)).extra = "\t";
         usualDays(b, 2, 2);
     }},
    {"the employee's number in its other forms",
     [](AfdBuilder& b) {
         usualDays(b, 1, 1);
         if (b.is671()) {
             b.punch({2021, 3, 2, 8, 0}, afdtest::cpfFieldZero(kCpfA));
         } else {
             // The two fields for 11144477735 are 911144477735 and 811144477730, the last digit of
             // the second being the PIS digit over the first ten.
             b.punch({2021, 3, 2, 8, 0}, afdtest::cpfIn1510Field(kCpfB));
             b.punch({2021, 3, 2, 8, 5}, afdtest::cpfIn1510EightField(kCpfB));
         }
         usualDays(b, 2, 2);
     }},
    {"other records between punches, a repeated header, lines after the trailer",
     [](AfdBuilder& b) {
         b.employer("Padaria Pão de Açúcar Ltda");
         b.employee('I', keyField(b, kCpfA), "João Conceição");
         usualDays(b, 1, 1);
         b.clockSet({2021, 3, 2, 6, 58}, {2021, 3, 2, 7, 0});
         if (b.layout() != Layout::Portaria1510) {
             b.event("02");
         }
         if (b.is671()) {
             b.punch7({2021, 3, 2, 7, 30}, afdtest::cpfField(kCpfA));
         }
         // A raw copy uses up no NSR, so the punches after it go on in sequence.
         b.raw(b.header().bytes());
         usualDays(b, 2, 2);
         b.trailer();
         b.punch({2021, 3, 3, 8, 0}, keyField(b, kCpfA));
         b.signature();
     }},
    // A header of one layout over records of another is refused only when no record fits.
    {"one punch of another layout's length",
     [](AfdBuilder& b) {
         usualDays(b, 1, 1);
         afdtest::Line& l = b.punch({2021, 3, 2, 8, 0}, keyField(b, kCpfA));
         // Four more characters give a 1510 punch the 38 of a 595 one; cutting a 671 or 595 punch
         // to 34 gives it the length of a 1510 one.
         if (b.layout() == Layout::Portaria1510) {
             l.extra = "ABCD";
         } else {
             l.cutTo = 34;
         }
         usualDays(b, 2, 2);
     }},
    {"a line of a punch's length that is no punch",
     [](AfdBuilder& b) {
         usualDays(b, 1, 1);
         // Rendered to a string at once, because the raw lines below may move the builder's
         // storage.
         const std::string usual = b.punch({2021, 3, 2, 8, 0}, keyField(b, kCpfA)).bytes();
         // Four ways to spoil a line without changing its length: the trailer's nines for NSR,
         // letters for NSR, the type of a clock setting, and blanks after the type. In 1510 a
         // clock setting is also 34 characters long, so only the content of the third tells it
         // apart.
         b.raw("999999999" + usual.substr(9));
         b.raw("ABCDEFGHI" + usual.substr(9));
         b.raw(usual.substr(0, 9) + "4" + usual.substr(10));
         b.raw(usual.substr(0, 10) + std::string(usual.size() - 10, ' '));
         usualDays(b, 2, 2);
     }},
};

TEST(AfdReaderAtOnce, ReadsAsEveryLineTakenTheWholeWay) {
    for (Layout layout : {Layout::Portaria671, Layout::Portaria1510, Layout::Portaria595}) {
        for (const Case& c : kCases) {
            for (const char* lineEnd : {"\r\n", "\n"}) {
                SCOPED_TRACE(timeclock::layoutName(layout) + ", " + c.name +
                             (lineEnd[0] == '\r' ? ", CR LF" : ", LF"));
                AfdBuilder b(layout);
                c.write(b);
                // A case that writes its own trailer must have the word in its name; otherwise a
                // second one is added.
                if (std::string(c.name).find("trailer") == std::string::npos) {
                    b.trailer();
                }
                const std::string bytes = b.bytes(lineEnd);
                timeclock::ReadOptions options;
                options.maxProblems = 3;  // the limit counts the same either way
                const timeclock::AfdFile atOnce = timeclock::readAfd(bytes, options);
                const timeclock::AfdFile lineByLine =
                    timeclock::testing::readAfdLineByLine(bytes, options);
                // The separate comparisons tell which part differs; the comparison of the whole
                // file below covers the remaining fields.
                EXPECT_EQ(atOnce.punches, lineByLine.punches);
                EXPECT_EQ(atOnce.problems, lineByLine.problems);
                EXPECT_EQ(atOnce.problemsNotListed, lineByLine.problemsNotListed);
                EXPECT_TRUE(atOnce == lineByLine);
                // Without this, two readings that both found nothing would count as agreement.
                EXPECT_FALSE(atOnce.punches.empty());
            }
        }
    }
}

}  // namespace
