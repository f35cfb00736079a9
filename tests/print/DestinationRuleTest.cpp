/*
 * Checks how a printer's display name becomes a destination, first name by name through a table,
 * then for whole lists. Capital "LPT" anywhere gives "LPT1", whatever the port number and even
 * beside a network path; failing that, the text from the first two adjacent backslashes to the end
 * is taken; failing that, there is no destination.
 */
#include "print/DestinationRule.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    std::string displayName;
    // nullopt means the name yields no destination.
    std::optional<std::string> destination;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class DestinationFor : public testing::TestWithParam<Case> {};

TEST_P(DestinationFor, FollowsTheRule) {
    EXPECT_EQ(print::destinationFor(GetParam().displayName), GetParam().destination);
}

// Each escaped pair is one backslash, so "a\\\\b\\\\c" is the name a\\b\\c and gives \\b\\c. Case
// names become part of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Names, DestinationFor,
    testing::Values(Case{"lpt1", "matricial em LPT1:", "LPT1"},
                    Case{"anyPortIsLpt1", "Epson LX-300 em LPT2:", "LPT1"},
                    Case{"lptAnywhere", "XLPTY", "LPT1"},
                    Case{"lptBeforeBackslashes", "\\\\servidor\\LPTmatricial", "LPT1"},
                    Case{"lptAfterBackslashes", "em LPT3: \\\\servidor\\fila", "LPT1"},
                    Case{"networkPath", "\\\\servidor\\matricial", "\\\\servidor\\matricial"},
                    Case{"fromTheFirstTwoBackslashes", "HP em \\\\srv\\hp", "\\\\srv\\hp"},
                    Case{"firstOfTwoPaths", "a\\\\b\\\\c", "\\\\b\\\\c"},
                    Case{"lowerCaseLpt", "matricial em lpt1:", std::nullopt},
                    Case{"oneBackslash", "servidor\\fila", std::nullopt},
                    Case{"neither", "PDF", std::nullopt}, Case{"empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DestinationList, NoPrinterGivesAnEmptyList) {
    EXPECT_TRUE(print::destinationList({}).empty());
}

TEST(DestinationList, KeepsThePrintersOrderAndNeverMerges) {
    // "PDF" has no destination and drops out, so five names give four entries; both repeats stay.
    const std::vector<std::string> names = {"matricial em LPT1:", "PDF", "\\\\srv\\hp",
                                            "etiquetas em LPT2:", "\\\\srv\\hp"};
    EXPECT_EQ(print::destinationList(names),
              (std::vector<std::string>{"LPT1", "\\\\srv\\hp", "LPT1", "\\\\srv\\hp"}));
}

}  // namespace
