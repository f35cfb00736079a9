// What the payroll figures of a stored card take from the register: the employee found by the
// card's CPF or PIS, else by its name, for the schedule of the tolerance and the number the time
// sheet prints; the employer's number as the clock's file gave it.
#include "data/cards/PayrollContext.h"

#include <gtest/gtest.h>

namespace {

using calc::TimeValue;

data::StoredCard card(const std::string& nome, const std::string& cpfPis,
                      const calc::StoredDay& day) {
    data::StoredCard c;
    c.controle = 1;
    c.row.NOME = nome;
    c.row.MES = "Novembro";
    c.days = calc::CardDays{2025, cpfPis, {day}};
    return c;
}

// Monday 3 November 2025 for 8 daily hours, from `e1p` to 12:00 and 13:00 to 17:00. From 07:52:
// 8 minutes at one mark, overtime against the schedule 08:00-12:00 13:00-17:00, none against
// the daily hours (at most 10 minutes more).
calc::StoredDay day(TimeValue e1p) {
    calc::StoredDay d;
    d.day = 3;
    d.diaria = TimeValue::FromHMS(8, 0);
    d.e1p = e1p;
    d.s1p = TimeValue::FromHMS(12, 0);
    d.e2p = TimeValue::FromHMS(13, 0);
    d.s2p = TimeValue::FromHMS(17, 0);
    const TimeValue worked = TimeValue::FromHMS(12, 0) - e1p + TimeValue::FromHMS(4, 0);
    d.trab = TimeValue::FromHMS(8, 0);
    d.extra = worked - d.trab;
    return d;
}

TEST(PayrollContext, FindsTheEmployeeByTheCardsNumberElseByName) {
    data::Employee ana;
    ana.nome = "Ana Souza";
    ana.cpf = "12345678909";
    ana.horario = data::Schedule{TimeValue::FromHMS(8, 0), TimeValue::FromHMS(12, 0),
                                 TimeValue::FromHMS(13, 0), TimeValue::FromHMS(17, 0)};
    data::Employee bia;
    bia.nome = "Bia";
    bia.pis = "12056412547";
    const data::PayrollContext context({rules::Options{.tolerance = true}, {}}, {ana, bia},
                                       data::Employer{1, "12345678000195", "X"});

    // By name, letter case and blanks aside: Ana's schedule, 8 minutes at one mark is overtime.
    const data::StoredCard byName = card(" ANA SOUZA", "", day(TimeValue::FromHMS(7, 52)));
    EXPECT_EQ(context.EmployeeOf(byName)->nome, "Ana Souza");
    EXPECT_EQ(rules::hoursText(context.PayrollOf(byName).totals.extra50), "00:08");
    EXPECT_EQ(context.EmployeeIdText(byName), "CPF: 123.456.789-09");

    // A card's number the register does not have: nobody, whatever the name; the daily hours'
    // tolerance then.
    const data::StoredCard unknown =
        card("Ana Souza", "98765432100", day(TimeValue::FromHMS(7, 52)));
    EXPECT_EQ(context.EmployeeOf(unknown), nullptr);
    EXPECT_EQ(rules::hoursText(context.PayrollOf(unknown).totals.extra50), "00:00");
    EXPECT_EQ(context.EmployeeIdText(unknown), "CPF/PIS: 98765432100");

    const data::StoredCard byPis = card("Outro nome", "12056412547", day(TimeValue::FromHMS(8, 0)));
    EXPECT_EQ(context.EmployeeOf(byPis)->nome, "Bia");
    EXPECT_EQ(context.EmployeeIdText(byPis), "PIS: 120.56412.54-7");

    EXPECT_EQ(context.EmployeeIdText(card("Ninguém", "", day(TimeValue::FromHMS(8, 0)))), "");
    EXPECT_EQ(context.EmployerIdText(), "CNPJ: 12.345.678/0001-95");
    EXPECT_EQ(data::PayrollContext({}, {}, data::Employer{2, "12345678909", "Y"}).EmployerIdText(),
              "CPF: 123.456.789-09");
    EXPECT_EQ(data::PayrollContext().EmployerIdText(), "");
    EXPECT_FALSE(data::PayrollContext().AnyOption());
    EXPECT_TRUE(context.AnyOption());
}

// A card stored before its days were kept: its stored totals, a total that is no time as 00:00.
TEST(PayrollContext, ACardWithoutDaysGivesItsStoredTotals) {
    data::StoredCard old;
    old.row.NOME = "Antigo";
    old.row.MES = "Março";
    old.row.T_HDIURNA = "152:40:00";
    old.row.T_EXTRA = "x";
    old.row.T_HNOTURNA = "07:00:00";
    const rules::CardPayroll p =
        data::PayrollContext({rules::Options{.dsrReflex = true}, {}}, {}, std::nullopt)
            .PayrollOf(old);
    EXPECT_FALSE(p.daysKept);
    EXPECT_EQ(rules::hoursText(p.totals.ordinary), "152:40");
    EXPECT_EQ(rules::hoursText(p.totals.extra50), "00:00");
    EXPECT_EQ(rules::hoursText(p.totals.nightReduced), "08:00");
    EXPECT_EQ(rules::hoursText(p.totals.shortHours), "00:00");
}

TEST(PayrollContext, NumbersWithTheirDotsAndDashes) {
    EXPECT_EQ(data::cpfText("12345678909"), "123.456.789-09");
    EXPECT_EQ(data::pisText("12056412547"), "120.56412.54-7");
    EXPECT_EQ(data::cnpjText("12345678000195"), "12.345.678/0001-95");
    EXPECT_EQ(data::cpfText("1234"), "1234");
    EXPECT_EQ(data::cnpjText("1234567800019x"), "1234567800019x");
}

}  // namespace
