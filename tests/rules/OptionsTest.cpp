/*
 * Checks the calculation options in three forms: the Options values themselves, the text they are
 * stored as, and the sentence that describes them to the reader. optionsText and optionsFromText
 * are tested as a pair, so that a value written is read back the same, and the reader is also
 * given text it does not fully know. The kept holidays are fields of the same Options, reached
 * directly or through Keeps and SetKeeps by MovableDay.
 */
#include <gtest/gtest.h>

#include "rules/Calendar.h"
#include "rules/Options.h"

namespace {

using rules::MovableDay;
using rules::Options;

// Written out in full on purpose: text already stored depends on these keys, so a renamed key or a
// new order must fail here.
constexpr const char* kDefaultText =
    "domingos_feriados_100=0;reflexo_dsr=0;tolerancia=0;prorrogacao_noturna=0;"
    "hora_noturna_reduzida=0;alertas=0;sexta_feira_santa=1;carnaval_segunda=0;"
    "carnaval_terca=0;quarta_feira_de_cinzas=0;corpus_christi=0";

TEST(Options, AreOffByDefaultWithGoodFridayKept) {
    const Options o;
    EXPECT_FALSE(o.ChangesFigures());
    EXPECT_FALSE(o.alerts);
    // The defaults stand in two places, the fields of Options and the movableDays() table, and
    // this loop holds them together.
    for (const auto& m : rules::movableDays()) {
        SCOPED_TRACE(m.label);
        EXPECT_EQ(o.Keeps(m.day), m.keptByDefault);
        EXPECT_EQ(m.keptByDefault, m.day == MovableDay::GoodFriday);
        EXPECT_EQ(m.optionalDay, m.day != MovableDay::GoodFriday);
    }
    // The text form is stored: its keys and order stay as they are.
    EXPECT_EQ(rules::optionsText(o), kDefaultText);
    EXPECT_EQ(rules::optionsFromText(kDefaultText), o);
}

TEST(Options, EachOptionSurvivesItsTextForm) {
    // The order counts: the first five change the figures, the alerts and kept days after them do
    // not. A new option that changes hours goes before alerts, and the 5 below grows with it.
    bool Options::*const fields[] = {
        &Options::sundaysAndHolidaysAt100,
        &Options::dsrReflex,
        &Options::tolerance,
        &Options::nightExtension,
        &Options::reducedNightHour,
        &Options::alerts,
        &Options::goodFriday,
        &Options::carnivalMonday,
        &Options::carnivalTuesday,
        &Options::ashWednesday,
        &Options::corpusChristi,
    };
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        SCOPED_TRACE(i);
        Options o;
        // Flipped instead of set, since goodFriday starts out true and setting it would leave the
        // default text.
        o.*fields[i] = !(o.*fields[i]);
        const std::string text = rules::optionsText(o);
        EXPECT_NE(text, kDefaultText);
        EXPECT_EQ(rules::optionsFromText(text), o);
        EXPECT_EQ(o.ChangesFigures(), i < 5);
    }
    Options all;
    for (auto f : fields) {
        all.*f = true;
    }
    EXPECT_EQ(rules::optionsFromText(rules::optionsText(all)), all);
}

TEST(Options, AForeignOrDamagedTextKeepsTheDefaultsOfWhatItDoesNotSay) {
    EXPECT_EQ(rules::optionsFromText(""), Options());
    EXPECT_EQ(rules::optionsFromText("nada"), Options());

    Options expected;
    expected.tolerance = true;
    expected.goodFriday = false;
    // Spaces around key and value are dropped, so tolerancia is read as 1. The unknown key, the
    // value sim and the pieces lacking a key or a value are passed over without spoiling the pairs
    // beside them.
    EXPECT_EQ(rules::optionsFromText(" tolerancia = 1 ;sexta_feira_santa=0;opcao_nova=1;"
                                     "reflexo_dsr=sim;alertas=;;=1"),
              expected);
}

TEST(Options, MovableDaysAreSetOneByOne) {
    Options o;
    o.SetKeeps(MovableDay::CorpusChristi, true);
    o.SetKeeps(MovableDay::GoodFriday, false);
    EXPECT_TRUE(o.corpusChristi);
    EXPECT_FALSE(o.goodFriday);
    EXPECT_FALSE(o.Keeps(MovableDay::CarnivalMonday));
    // Keeping a day changes the calendar, but by itself no figure.
    EXPECT_FALSE(o.ChangesFigures());
}

TEST(DescribeOptions, NamesWhatIsInEffect) {
    EXPECT_EQ(rules::describeOptions(Options()), "Horas como calculadas no cartão, sem opções.");

    Options o;
    o.tolerance = true;
    o.reducedNightHour = true;
    // Three office dates are passed and yet no holidays are named, because neither of these two
    // options uses the calendar.
    EXPECT_EQ(rules::describeOptions(o, 3),
              "Opções: tolerância de 5 minutos por marcação e 10 por dia (CLT art. 58 §1º) e "
              "hora noturna reduzida de 52'30\" (CLT art. 73 §1º).");

    o = Options();
    o.sundaysAndHolidaysAt100 = true;
    o.dsrReflex = true;
    o.nightExtension = true;
    o.alerts = true;
    o.carnivalTuesday = true;
    o.corpusChristi = true;
    // The options at 100% and the DSR reflex depend on holidays, so the kept ones are listed.
    // Items are joined by commas with "e" before the last.
    EXPECT_EQ(rules::describeOptions(o, 2),
              "Opções: domingos e feriados a 100% (Súmula 146 do TST), reflexo das horas extras "
              "no DSR (Súmula 172 do TST), prorrogação da jornada noturna após as 05:00 como "
              "noturna (Súmula 60, II, do TST) e alertas de intervalo, descanso e jornada (CLT "
              "arts. 59, 66 e 71). Feriados: nacionais, Sexta-feira Santa, Carnaval "
              "(terça-feira), Corpus Christi e 2 datas do escritório.");

    o = Options();
    o.dsrReflex = true;
    o.goodFriday = false;
    o.carnivalMonday = true;
    o.carnivalTuesday = true;
    // The DSR reflex alone is enough to bring in the holidays. Both Carnival days merge into one
    // item, and a single office date takes the singular.
    EXPECT_EQ(rules::describeOptions(o, 1),
              "Opções: reflexo das horas extras no DSR (Súmula 172 do TST). Feriados: "
              "nacionais, Carnaval (segunda e terça-feira) e 1 data do escritório.");
}

}  // namespace
