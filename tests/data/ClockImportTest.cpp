// The register of employees and the import of a time clock's file up to its stored cards, on
// both engines: the register's rules, the cards an import plans (the same FICHA values a
// finalize of the same days gives), and their storing, all of them or none, a kill included.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "AfdBuilder.h"
#include "TestFolder.h"
#include "calc/TimeText.h"
#include "data/EngineError.h"
#include "data/Session.h"
#include "data/StandardQueries.h"
#include "data/cards/Backups.h"
#include "data/cards/CardStore.h"
#include "data/cards/ClockImport.h"
#include "data/cards/EmployeeRegister.h"
#include "tests/support/pg/EngineFolder.h"

using data::Employee;
using testsupport::Engine;

namespace {

// Both CPFs carry valid check digits, which the refusal of 11144477736 further down relies on. As
// text kCpfB sorts before kCpfA, so a result ordered by key puts Bruno ahead of Ana even though
// her record comes first in the file.
constexpr const char* kCpfA = "52998224725";
constexpr const char* kCpfB = "11144477735";
// The same digits fail the check of a CPF. One refused case types them in the CPF field to get the
// message that asks whether the number is a PIS.
constexpr const char* kPis = "12011111112";  // check digit valid

calc::TimeValue t(const char* text) {
    return calc::constantTime(text);
}

// Sets only the name and the two numbers. Everything else, codigo included, keeps what Employee
// itself starts with, so a test that needs a codigo, a diaria or a horario sets it afterwards.
Employee employee(const char* nome, const char* cpf, const char* pis = "") {
    Employee e;
    e.nome = nome;
    e.cpf = cpf;
    e.pis = pis;
    return e;
}

// ---- Plain rules --------------------------------------------------------------------------

TEST(EmployeeRules, NamesAreTheSameIgnoringCaseAccentedLettersAndBlanks) {
    // Blanks at the ends and the case of letters do not count, also for letters outside ASCII such
    // as Ç and Ł. A missing accent or a second blank inside the name makes it another name.
    EXPECT_TRUE(data::sameEmployeeName("  José da Silva ", "JOSÉ DA SILVA"));
    EXPECT_TRUE(data::sameEmployeeName("ÇÃO", "ção"));
    EXPECT_TRUE(data::sameEmployeeName("Łukasz", "łukasz"));
    EXPECT_FALSE(data::sameEmployeeName("José", "Jose"));
    EXPECT_FALSE(data::sameEmployeeName("Ana Maria", "Ana  Maria"));
}

TEST(EmployeeRules, WhatTheRegisterRefuses) {
    // One employee already registered, with a codigo as a stored one has. The name and the CPF are
    // both taken, so a typed employee can clash with either.
    const std::vector<Employee> others{[] {
        Employee e = employee("Maria Souza", kCpfA);
        e.codigo = 1;
        return e;
    }()};
    // Each refused case breaks one rule and expects that rule's exact text. The name of 41 letters
    // is one past the limit of 40, and the last case has a free CPF, so only its name, alike but
    // for case and a leading blank, can be what is refused.
    const struct {
        Employee typed;
        std::string reason;  // "" accepted
    } cases[] = {
        {employee("Ana", "111.444.777-35"), ""},
        {employee("Ana", "", kPis), ""},
        {employee("   ", kCpfB), "O nome do funcionário não pode ficar vazio."},
        {employee(std::string(41, 'a').c_str(), kCpfB),
         "O nome do funcionário tem mais de 40 letras: o cartão guarda 40."},
        {employee("Ana\tB", kCpfB),
         "O nome do funcionário tem caracteres que não podem ser gravados."},
        {employee("Ana", ""), "Informe o CPF ou o PIS do funcionário (ou os dois)."},
        {employee("Ana", "11144477736"), "Os dígitos verificadores do CPF não conferem."},
        {employee("Ana", kPis), "Os dígitos verificadores do CPF não conferem (é um PIS?)."},
        {employee("Ana", "1114447773"), "O CPF ou PIS tem 11 dígitos; foram digitados 10."},
        {employee("Ana", kCpfA),
         "O número 52998224725 já é de Maria Souza no cadastro de funcionários."},
        {employee(" maria souza", kCpfB),
         "Já há um funcionário chamado Maria Souza no cadastro: os nomes devem ser diferentes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.nome + " " + c.typed.cpf + " " + c.typed.pis);
        // A refusal comes back as text in reason and is not thrown. The register's Add and Change,
        // tested further down, throw it as std::invalid_argument.
        const data::CheckedEmployee checked = data::checkEmployee(c.typed, others);
        EXPECT_EQ(checked.reason, c.reason);
    }
    // The employee itself is no other.
    Employee same = others[0];
    // The copy keeps codigo 1, and with it the registered name and CPF. If the check did not leave
    // out the entry with the same codigo, no stored employee could be changed without being
    // refused for its own number.
    same.diaria = t("06:00");
    EXPECT_TRUE(data::checkEmployee(same, others).ok());
    // The check also hands back the employee in the form to be stored: the name without its outer
    // blanks and the CPF as bare digits.
    EXPECT_EQ(data::checkEmployee(employee(" Ana ", "111.444.777-35"), {}).employee,
              employee("Ana", kCpfB));
}

// The calculation page's finalize of typed days, worked out by hand.
TEST(FinalizedRow, TheColumnsAFinalizeSets) {
    // Fills in the day, its daily hours and the four punches, and no result. The extra and night
    // hours expected below must therefore be worked out by finalizedRow from the punches.
    const auto typed = [](int dia, const char* diaria, const char* e1p, const char* s1p,
                          const char* e2p, const char* s2p) {
        calc::StoredDay d;
        d.day = dia;
        d.diaria = t(diaria);
        d.e1p = t(e1p);
        d.s1p = t(s1p);
        d.e2p = t(e2p);
        d.s2p = t(s2p);
        return d;
    };
    // Day 1 has 4:00 and 5:30 of work, 9:30 in all, which is 1:30 over its 8:00. Day 3 has 4:00
    // and 3:00, exactly its 7:00, so no extra; its night hours are 22:00 to 02:00 and 03:00 to
    // 05:00, 6:00 in all. The hours within the daily ones add up to 8:00 + 7:00 = 15:00.
    const std::vector<calc::StoredDay> days{typed(1, "08:00", "08:00", "12:00", "13:00", "18:30"),
                                            typed(3, "07:00", "22:00", "02:00", "03:00", "06:00")};
    const calc::CardRow row = data::finalizedRow("Ana", "Março", days);
    EXPECT_EQ(row.NOME, "Ana");
    EXPECT_EQ(row.MES, "Março");
    // The day numbers are filled in for all 31 days, also for those without punches. The arrays
    // start at zero, so day d is at d - 1.
    for (int d = 1; d <= 31; ++d) {
        EXPECT_EQ(row.DIA[d - 1], d);
    }
    EXPECT_EQ(row.H_EXTRA[0], t("01:30"));
    EXPECT_EQ(row.H_NOTURNA[0], t("00:00"));
    EXPECT_EQ(row.H_EXTRA[2], t("00:00"));
    EXPECT_EQ(row.H_NOTURNA[2], t("06:00"));
    // Day 2 was not given and stays without a value, while day 3, worked without extra hours,
    // holds a zero. The two must not be mixed up.
    EXPECT_FALSE(row.H_EXTRA[1].has_value());
    EXPECT_EQ(row.T_EXTRA, "01:30:00");
    EXPECT_EQ(row.T_HNOTURNA, "06:00:00");
    EXPECT_EQ(row.T_HDIURNA, "15:00:00");  // the hours within the daily ones
    EXPECT_EQ(row.H_MENOR, "00:00:00");
}

// ---- A file of two employees --------------------------------------------------------------

// March 2021 in a 671 file: Ana (CPF A) works a split day, a night across midnight, a day with
// a duplicate and an odd day; Bruno (CPF B) one day, and one day in April. One punch line has
// a bad check code, and an NSR is missing.
struct MarchFile {
    afdtest::TestFolder folder;
    timeclock::AfdFile file;
    timeclock::Pairing pairing;

    explicit MarchFile(timeclock::Layout layout = timeclock::Layout::Portaria671) {
        afdtest::AfdBuilder b(layout);
        // Only the 671 layout gets the line with a bad check code, so the layouts differ in what
        // is left of Bruno's day. The other two share one form of the CPF field.
        const bool is671 = layout == timeclock::Layout::Portaria671;
        // The two CPFs are written into the 671 field in different ways. Both have to be read back
        // as the same plain 11 digits, since the tests look employees up by kCpfA and kCpfB.
        const std::string a = is671 ? afdtest::cpfFieldZero(kCpfA) : afdtest::cpfIn1510Field(kCpfA);
        const std::string bb = is671 ? afdtest::cpfField(kCpfB) : afdtest::cpfIn1510Field(kCpfB);
        b.employee('I', a, "ANA PEREIRA");
        b.employee('I', bb, "Bruno Lima", afdtest::Encoding::Utf8);
        // Ana's punches in order. The two employee records take NSR 1 and 2, so these get 3 to 14:
        // the 4th has 9 to 13, with the repeated 12:00 at 11, and the odd punch of the 5th has 14.
        for (const auto& [d, h, m] :
             std::vector<std::tuple<int, int, int>>{{1, 7, 0},
                                                    {1, 11, 0},
                                                    {1, 17, 0},
                                                    {1, 21, 0},  // split
                                                    {2, 22, 0},
                                                    {3, 5, 0},  // night, one period
                                                    {4, 8, 0},
                                                    {4, 12, 0},
                                                    {4, 12, 0},
                                                    {4, 13, 0},
                                                    {4, 17, 0},    // a duplicate
                                                    {5, 8, 0}}) {  // odd
            b.punch({2021, 3, d, h, m}, a);
        }
        b.punch({2021, 3, 1, 8, 0}, bb);
        // With this line refused, Bruno's 1st of March keeps 08:00, 13:00 and 17:00, an odd number
        // of punches and so no complete day. In the other layouts the line counts and the day has
        // its two periods.
        b.punch({2021, 3, 1, 12, 0}, bb).badCrc = is671;
        // Leaves a gap in the numbering, which has to show up as a problem of the file and not of
        // an employee.
        b.skipNsr();
        b.punch({2021, 3, 1, 13, 0}, bb);
        b.punch({2021, 3, 1, 17, 0}, bb);
        b.punch({2021, 4, 1, 8, 0}, bb);
        b.punch({2021, 4, 1, 12, 0}, bb);
        b.trailer();
        file = timeclock::readAfdFile(b.write(folder.path() / "afd.txt"));
        pairing = timeclock::pairPunches(file.punches);
    }
};

TEST(ImportPlan, TheFileSurveyedWithTheRegistersNames) {
    const MarchFile f;
    // The register knows Ana's CPF under another name than the file does. The registered name has
    // to win, while Bruno, who is not registered, keeps the name from the file.
    const data::FileSurvey survey =
        data::surveyFile(f.file, f.pairing, {employee("Ana P.", kCpfA)});
    ASSERT_EQ(survey.employees.size(), 2u);
    EXPECT_EQ(survey.employees[0].key, kCpfB);  // by key
    EXPECT_EQ(survey.employees[0].nome, "Bruno Lima");
    EXPECT_FALSE(survey.employees[0].registered);
    // March counts for Bruno although his only day there is incomplete in this layout: the survey
    // goes by punches, not by the cards that could be made of them.
    EXPECT_EQ(survey.employees[0].months.size(), 2u);
    EXPECT_EQ(survey.employees[1].nome, "Ana P.");
    EXPECT_TRUE(survey.employees[1].registered);
    EXPECT_EQ(survey.months, (std::vector<std::pair<int, int>>{{2021, 3}, {2021, 4}}));
    EXPECT_EQ(survey.firstPunch, timeclock::Date(std::chrono::year{2021} / 3 / 1));
    EXPECT_EQ(survey.lastPunch, timeclock::Date(std::chrono::year{2021} / 4 / 1));
}

TEST(ImportPlan, TheCardsOfAMonthAndWhatWasLeftOut) {
    for (const auto layout : {timeclock::Layout::Portaria671, timeclock::Layout::Portaria595,
                              timeclock::Layout::Portaria1510}) {
        SCOPED_TRACE(timeclock::layoutName(layout));
        const MarchFile f(layout);
        const data::ImportPlan plan =
            data::planImport(f.file, f.pairing, 2021, 3,
                             {{kCpfA, " Ana Pereira ", t("08:00")}, {kCpfB, "Bruno", t("07:00")}});
        // Bruno gets a card only where his 12:00 punch was readable. An employee without a
        // complete day gets no card at all, and no empty one.
        ASSERT_EQ(plan.cards.size(), layout == timeclock::Layout::Portaria671 ? 1u : 2u);
        const data::ImportedCard& ana = plan.cards[0];
        EXPECT_EQ(ana.key, kCpfA);
        EXPECT_EQ(ana.row.NOME, "Ana Pereira");
        EXPECT_EQ(ana.row.MES, "Março");
        EXPECT_EQ(ana.days.year, 2021);
        EXPECT_EQ(ana.days.cpfPis, kCpfA);
        std::vector<int> dias;
        for (const calc::StoredDay& d : ana.days.days) {
            dias.push_back(d.day);
            EXPECT_EQ(d.origin, calc::DayOrigin::Clock);
        }
        // The 5th is left out for its odd punch. The 3rd is missing because its only punch, 05:00,
        // closes the period begun at 22:00 on the 2nd.
        EXPECT_EQ(dias, (std::vector<int>{1, 2, 4}));
        EXPECT_EQ(ana.days.days[1].noturna, t("07:00"));  // 22:00 to 05:00 on the 2nd
        // The numbers of the punches that were used. NSR 11 is the second 12:00, dropped as a
        // repetition.
        EXPECT_EQ(ana.days.days[2].nsrs, (std::vector<std::int64_t>{9, 10, 12, 13}));
        // An imported card must hold the same values as one finalized by hand from the same days,
        // so the row is compared whole with what finalizedRow gives.
        EXPECT_EQ(ana.row, data::finalizedRow("Ana Pereira", "Março", ana.days.days));
        EXPECT_EQ(plan.shownDays.size(), layout == timeclock::Layout::Portaria671 ? 5u : 5u);

        std::vector<std::string> notes;
        for (const data::ImportNote& n : plan.notes) {
            // A note about the file as a whole has an empty nome, so its joined text starts with
            // the bar. That is what the search for "|" alone finds.
            notes.push_back(n.nome + "|" + n.text);
        }
        // Compares only the beginning of a note, so the rest of its wording can change without
        // touching this test.
        const auto has = [&](const std::string& start) {
            return std::any_of(notes.begin(), notes.end(),
                               [&](const std::string& n) { return n.rfind(start, 0) == 0; });
        };
        EXPECT_TRUE(has("Ana Pereira|04/03/2021: marcação das 12:00 repetida"))
            << testing::PrintToString(notes);
        EXPECT_TRUE(has("Ana Pereira|05/03/2021: marcação ímpar (08:00)"));
        EXPECT_TRUE(has("|")) << "the file's own problems (the NSR gap)";
        if (layout == timeclock::Layout::Portaria671) {
            EXPECT_TRUE(has("Bruno|01/03/2021: marcação ímpar"));  // its 12:00 line was refused
            EXPECT_TRUE(has("Bruno|nenhum dia completo em Março de 2021; nenhum cartão."));
        }
    }
}

TEST(ImportPlan, ANameACardCannotHoldIsRefused) {
    const MarchFile f;
    EXPECT_THROW(data::planImport(f.file, f.pairing, 2021, 3, {{kCpfA, "  ", t("08:00")}}),
                 std::invalid_argument);
    // The month is checked on its own: 13 is refused even when no employee was chosen.
    EXPECT_THROW(data::planImport(f.file, f.pairing, 2021, 13, {}), std::invalid_argument);
}

TEST(ImportPlan, TheReportReadsAsText) {
    // A note with a name gives "name: linha n: text". One without a name starts at "linha", with
    // no stray colon before it.
    const std::string text = data::reportText(
        "/tmp/afd.txt",
        {{"Ana", 12, "05/03/2021: marcação ímpar (08:00); o dia fica fora do cartão."},
         {"", 3, "NSR 4 faltando."}},
        {"Cartão 4: Ana, Março de 2021, 3 dias"});
    EXPECT_EQ(text,
              "Importação de marcações do relógio\nArquivo: /tmp/afd.txt\n\nCartões gravados:\n"
              "  Cartão 4: Ana, Março de 2021, 3 dias\n\nFicou de fora ou merece atenção:\n"
              "  Ana: linha 12: 05/03/2021: marcação ímpar (08:00); o dia fica fora do cartão.\n"
              "  linha 3: NSR 4 faltando.\n\nOs dias que ficaram de fora podem ser completados "
              "com \"Corrigir cartão...\".\n");
}

// ---- On both engines ----------------------------------------------------------------------

class OnEngine : public ::testing::TestWithParam<Engine> {
  protected:
    // Declared before the members below because they are built from it: the tables, the register
    // and the store all use this folder or its session, and are destroyed before it.
    testsupport::EngineFolder engine{GetParam()};
    std::unique_ptr<testsupport::StoredTables> other = engine.OpenTables();
    data::EmployeeRegister employees{engine.Session(), data::kAliasHoras};
    std::unique_ptr<data::CardStore> store =
        data::openCardStore(engine.Session(), data::kAliasHoras, 30);

    // Uses the 595 layout because Bruno's day is complete there, so there are two cards: Ana's at
    // index 0 and Bruno's at 1. The tests that set replaces on cards[1] count on that order. The
    // file's folder ends with this call, and the cards are used after it.
    std::vector<data::ImportedCard> MarchCards() {
        const MarchFile f(timeclock::Layout::Portaria595);
        return data::planImport(f.file, f.pairing, 2021, 3,
                                {{kCpfA, "Ana Pereira", t("08:00")}, {kCpfB, "Bruno", t("07:00")}})
            .cards;
    }
    std::int64_t Count(const char* table) {
        return *other->Int(std::string("SELECT COUNT(*) FROM ") + table);
    }
};

TEST_P(OnEngine, TheRegisterListsAddsChangesAndRemoves) {
    EXPECT_TRUE(employees.List().empty());
    // Added before Ana although his name sorts after hers, so that a list in the order of adding
    // would fail the check of the order by name.
    Employee zeca = employee("Zeca Alves", kCpfA, kPis);
    zeca.horario = data::Schedule{t("08:00"), t("12:00"), t("13:00"), t("17:00")};
    zeca.diaria = t("07:20");
    const std::int64_t z = employees.Add(zeca);
    const std::int64_t a = employees.Add(employee("  Ana Lima ", "111.444.777-35"));
    EXPECT_NE(z, a);
    std::vector<Employee> all = employees.List();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].nome, "Ana Lima");  // by name
    EXPECT_EQ(all[0].cpf, kCpfB);
    EXPECT_EQ(all[0].diaria, t("08:00"));
    EXPECT_FALSE(all[0].horario);
    // Add returns the new number and leaves the caller's employee as it was. The number is filled
    // in here so that the stored employee can be compared whole.
    zeca.codigo = z;
    EXPECT_EQ(all[1], zeca);

    EXPECT_EQ(employees.FindByPersonId(kPis)->codigo, z);
    EXPECT_EQ(employees.FindByPersonId(kCpfB)->codigo, a);
    EXPECT_FALSE(employees.FindByPersonId("12345678909"));
    EXPECT_EQ(employees.FindByName(" ZECA alves")->codigo, z);
    // The whole name has to match; the first name alone finds nobody.
    EXPECT_FALSE(employees.FindByName("Zeca"));

    // Caught by hand and not with EXPECT_THROW because the text matters too: it has to name the
    // employee who holds the number.
    try {
        employees.Add(employee("Outro", kCpfB));
        ADD_FAILURE() << "a number of another employee";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(),
                     "O número 11144477735 já é de Ana Lima no cadastro de funcionários.");
    }
    Employee changed = all[0];
    changed.nome = "Ana Lima Souza";
    changed.pis = kPis;  // Zeca's
    // A change goes through the same rules as an addition. The refused one must leave the stored
    // employee alone, and once the PIS is cleared the same object is accepted.
    EXPECT_THROW(employees.Change(changed), std::invalid_argument);
    changed.pis.clear();
    changed.horario = data::Schedule{t("22:00"), t("02:00"), t("03:00"), t("06:00")};
    EXPECT_TRUE(employees.Change(changed));
    EXPECT_EQ(employees.FindByPersonId(kCpfB), changed);

    EXPECT_TRUE(employees.Remove(a));
    // An employee who is no longer there is told by false, for Remove and Change alike, and not by
    // an exception. Change must not add the employee again either, as the count that follows
    // shows.
    EXPECT_FALSE(employees.Remove(a));
    EXPECT_FALSE(employees.Change(changed));
    EXPECT_EQ(employees.List().size(), 1u);
}

TEST_P(OnEngine, TheEmployerIsKeptOnce) {
    EXPECT_FALSE(employees.GetEmployer());
    employees.SetEmployer({1, "11222333000181", "Padaria Pão Quente Ltda"});
    // The second call differs in every value, so the read that follows shows the first employer
    // replaced as a whole, with nothing of it left over.
    employees.SetEmployer({2, "52998224725", "José Empregador"});
    EXPECT_EQ(employees.GetEmployer(), (data::Employer{2, "52998224725", "José Empregador"}));
    EXPECT_EQ(Count("EMPREGADOR"), 1);
}

TEST_P(OnEngine, TheCardsAreStoredWithTheirDaysUnderTheNextNumbers) {
    // Makes 7 the highest number in use, so the two imported cards must become 8 and 9.
    other->InsertCard(7, "Antigo", "Março");
    const std::vector<data::ImportedCard> cards = MarchCards();
    ASSERT_EQ(cards.size(), 2u);
    // What an earlier card numbered 8 left beside FICHA goes.
    other->Exec("INSERT INTO CARTAO_DIA (CONTROLE, DIA, ORIGEM) VALUES (8, 30, 'digitado')");
    EXPECT_EQ(store->StoreImportedCards(cards, data::localNow()),
              (std::vector<std::int64_t>{8, 9}));
    EXPECT_EQ(other->Ints("SELECT CONTROLE FROM FICHA ORDER BY 1"),
              (std::vector<std::int64_t>{7, 8, 9}));

    data::Query stored("qryFicha", data::kAliasHoras, "Select * from FICHA where CONTROLE = 8",
                       false, engine.Session());
    stored.Open();
    EXPECT_EQ(stored.FieldByName("NOME").AsString(), "Ana Pereira");
    EXPECT_EQ(stored.FieldByName("MES").AsString(), "Março");
    EXPECT_EQ(stored.FieldByName("T_HDIURNA").AsString(), *cards[0].row.T_HDIURNA);
    EXPECT_EQ(stored.FieldByName("H_NOTURNA2").AsString(), "07:00:00");
    // The 3rd of March has no row of its own, its punch having gone to the night of the 2nd, so
    // its column stays null. DIA31 is set all the same, as in any finalized card.
    EXPECT_TRUE(stored.FieldByName("H_EXTRA3").IsNull());
    EXPECT_EQ(stored.FieldByName("DIA31").AsInteger(), 31);

    EXPECT_EQ(other->Text("SELECT CPF_PIS FROM CARTAO WHERE CONTROLE = 8"), kCpfA);
    EXPECT_EQ(other->Int("SELECT ANO FROM CARTAO WHERE CONTROLE = 9"), 2021);
    // Only the complete days are stored, and the row for day 30 left under number 8 must be gone:
    // otherwise this card would show a day it never had.
    EXPECT_EQ(other->Ints("SELECT DIA FROM CARTAO_DIA WHERE CONTROLE = 8 ORDER BY DIA"),
              (std::vector<std::int64_t>{1, 2, 4}));
    EXPECT_EQ(other->Text("SELECT NSR FROM CARTAO_DIA WHERE CONTROLE = 8 AND DIA = 4"),
              "9,10,12,13");
    EXPECT_EQ(other->Text("SELECT ORIGEM FROM CARTAO_DIA WHERE CONTROLE = 8 AND DIA = 1"),
              "relogio");
    EXPECT_EQ(other->Text("SELECT E1P FROM CARTAO_DIA WHERE CONTROLE = 8 AND DIA = 2"), "22:00:00");

    // The same month again: each card is found stored, and the card typed with no year kept
    // under another name is not.
    const std::vector<data::StoredMatch> like =
        data::storedCardsLike(engine.Session(), data::kAliasHoras, cards);
    // Only the two cards just stored match. "Antigo" has the same month but another name, and no
    // CPF to go by.
    ASSERT_EQ(like.size(), 2u);
    // card is the position in the list of imported cards, and controle the number of the stored
    // card that matches it.
    EXPECT_EQ(like[0].card, 0u);
    EXPECT_EQ(like[0].controle, 8);
    EXPECT_EQ(like[0].ano, 2021);
    EXPECT_EQ(like[1].controle, 9);
}

TEST_P(OnEngine, StoredCardsOfTheSameEmployeeAndMonth) {
    const std::vector<data::ImportedCard> cards = MarchCards();
    other->InsertCard(1, " ana pereira", "MARCO");  // typed, no year known: may be the same
    other->InsertCard(2, "Ana Pereira", "Abril");
    other->InsertCard(3, "Outro Nome", "Março");  // but its CPF is Ana's
    other->Exec(
        "INSERT INTO CARTAO (CONTROLE, NOME, MES, ANO, CPF_PIS) VALUES "
        "(3, 'Outro Nome', 'Março', 2021, '52998224725')");
    other->InsertCard(4, "Ana Pereira", "Março");  // another year
    other->Exec(
        "INSERT INTO CARTAO (CONTROLE, NOME, MES, ANO, CPF_PIS) VALUES "
        "(4, 'Ana Pereira', 'Março', 2020, NULL)");
    other->InsertCard(5, "Ana Pereira", "Março");  // another employee's CPF
    other->Exec(
        "INSERT INTO CARTAO (CONTROLE, NOME, MES, ANO, CPF_PIS) VALUES "
        "(5, 'Ana Pereira', 'Março', 2021, '12345678909')");
    // A card-level row of an earlier card of the number counts for nothing.
    other->InsertCard(6, "Ana Pereira", "Março");
    other->Exec(
        "INSERT INTO CARTAO (CONTROLE, NOME, MES, ANO, CPF_PIS) VALUES "
        "(6, 'Velho', 'Março', 2019, '12345678909')");
    std::vector<std::int64_t> found;
    for (const data::StoredMatch& m :
         data::storedCardsLike(engine.Session(), data::kAliasHoras, cards)) {
        // Position 0 is Ana's card. No stored card is Bruno's, so he must have no match.
        EXPECT_EQ(m.card, 0u);
        found.push_back(m.controle);
    }
    // Card 1 matches by name and month, with neither case nor the missing cedilla of the month in
    // the way, and 3 by its CPF despite the name. In 6 the row in CARTAO bears another name than
    // the card, so its year and CPF are ignored and the name and month decide. Card 2 falls out by
    // month, 4 by year and 5 by CPF.
    EXPECT_EQ(found, (std::vector<std::int64_t>{1, 3, 6}));
}

TEST_P(OnEngine, AllTheCardsOrNone) {
    other->InsertCard(1, "Um", "Março");
    std::vector<data::ImportedCard> cards = MarchCards();
    // The store calls this after writing each card, with a position that starts at zero. Throwing
    // at 1 means that both cards were already written in the open transaction, so there is
    // something to roll back.
    store->AfterEachImportedCard = [](std::size_t card) {
        if (card == 1) {
            throw data::EngineError("falhou no segundo cartão");
        }
    };
    EXPECT_THROW(store->StoreImportedCards(cards, data::localNow()), data::EngineError);
    // Taken off so that the next failure can only come from the store's own check and not from
    // this hook.
    store->AfterEachImportedCard = nullptr;
    EXPECT_EQ(Count("FICHA"), 1);
    EXPECT_EQ(Count("CARTAO"), 0);
    EXPECT_EQ(Count("CARTAO_DIA"), 0);

    // A card to replace that is no longer the one the preview showed (another copy stored
    // another card under its number meanwhile): refused, nothing stored.
    cards[1].replaces = 1;
    try {
        store->StoreImportedCards(cards, data::localNow());
        ADD_FAILURE() << "replaced";
    } catch (const data::EngineError& e) {
        EXPECT_EQ(e.GetCause(), data::EngineError::Cause::Worded);
        EXPECT_EQ(std::string(e.what()),
                  "O cartão N.º 1 de Bruno mudou ou foi excluído desde a prévia da importação: "
                  "nada foi gravado. Importe o arquivo de novo.");
    }
    EXPECT_EQ(Count("FICHA"), 1);
    EXPECT_EQ(Count("CARTAO_DIA"), 0);
    EXPECT_EQ(Count("FICHA_EXCLUIDA"), 0);
}

// A card of the same employee and month stored already, which the operator chose to replace:
// it goes to the deleted cards ("substituído na importação"), with what was kept beside it, and
// the imported card takes its number, in the import's one transaction.
TEST_P(OnEngine, AReplacedCardIsKeptAmongTheDeletedAndTheNewOneTakesItsNumber) {
    other->InsertCard(3, "Bruno", "Março");
    // A value to tell the old card by: afterwards it must be found among the deleted cards and no
    // longer under number 3 in FICHA.
    other->Exec("UPDATE FICHA SET T_EXTRA = '09:00:00' WHERE CONTROLE = 3");
    other->Exec("INSERT INTO CARTAO (CONTROLE, NOME, MES, ANO, CPF_PIS) VALUES "
                "(3, 'Bruno', 'Março', 2021, NULL)");
    std::vector<data::ImportedCard> cards = MarchCards();
    cards[1].replaces = 3;
    const std::vector<std::int64_t> numbers = store->StoreImportedCards(cards, data::localNow());
    // The other card takes the next number once the replaced one has gone: 1 in a table that
    // held only it.
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(other->Ints("SELECT CONTROLE FROM FICHA ORDER BY 1"),
              (std::vector<std::int64_t>{1, 3}));
    EXPECT_NE(other->Text("SELECT T_EXTRA FROM FICHA WHERE CONTROLE = 3"), "09:00:00");
    EXPECT_EQ(other->Text("SELECT T_EXTRA FROM FICHA_EXCLUIDA WHERE CONTROLE = 3"), "09:00:00");
    EXPECT_EQ(other->Text("SELECT MOTIVO FROM EXCLUSAO"), "substituído na importação");
    EXPECT_EQ(other->Int("SELECT ANO FROM CARTAO_EXCLUIDO WHERE CONTROLE = 3"), 2021);
    EXPECT_GT(*other->Int("SELECT COUNT(*) FROM CARTAO_DIA WHERE CONTROLE = 3"), 0);
}

// A kill in the middle of an import: the process stores 50 cards through a session of its own
// and kills itself after the 25th is written; nothing of the import is stored.
TEST_P(OnEngine, AKillDuringTheImportStoresNothing) {
    std::vector<data::ImportedCard> cards;
    const std::vector<data::ImportedCard> march = MarchCards();
    // Two cards repeated 25 times give the 50 of a single import, so the kill falls halfway
    // through its transaction.
    for (int i = 0; i < 25; ++i) {
        cards.insert(cards.end(), march.begin(), march.end());
    }
    // Made before the fork so that both processes hold its ends. The child sends one byte just
    // before it kills itself, which proves that the import got that far.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        // The child opens its own connection from the alias file. The one inherited through the
        // fork belongs to the parent, and neither an SQLite connection nor a server's may be used
        // from both processes.
        data::Session session(engine.Session().AliasFile());
        auto own = data::openCardStore(session, data::kAliasHoras, 30);
        own->AfterEachImportedCard = [&](std::size_t card) {
            if (card == 24) {
                const char sign = 'k';
                (void)!write(ready[1], &sign, 1);
                // SIGKILL cannot be caught, so no destructor and no rollback runs in the child.
                // What is left has to be undone by the engine itself.
                raise(SIGKILL);
            }
        };
        try {
            own->StoreImportedCards(cards, data::localNow());
        } catch (...) {
        }
        // Reached only when the import ended or failed before the kill; the parent then sees a
        // normal exit and fails. _exit keeps the child from returning into the test runner and
        // from running the exit handlers it inherited from the parent.
        _exit(3);
    }
    // The parent has to close its own writing end: while it stayed open, the read below would wait
    // forever if the child ended without sending its byte.
    close(ready[1]);
    char sign = 0;
    EXPECT_EQ(read(ready[0], &sign, 1), 1) << "the import reached its 25th card";
    close(ready[0]);
    int status = 0;
    // Waits for the child to be gone before anything is counted, so the counts are of what a dead
    // process left behind, and no zombie remains.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(Count("FICHA"), 0);
    EXPECT_EQ(Count("CARTAO"), 0);
    EXPECT_EQ(Count("CARTAO_DIA"), 0);
    // And the next import goes through.
    EXPECT_EQ(store->StoreImportedCards(march, data::localNow()).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, OnEngine, ::testing::Values(Engine::Sqlite, Engine::Server),
                         [](const auto& info) { return testsupport::engineName(info.param); });

}  // namespace
