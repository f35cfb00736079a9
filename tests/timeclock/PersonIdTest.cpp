/*
 * Runs tables of good and bad numbers through the code that turns a CPF or PIS into a person's
 * key. The bare check-digit functions come first, then the two readers of twelve-position record
 * fields, and last the check of what someone types. The field readers answer at two levels: no key
 * when the field has the wrong shape, and a key marked invalid when only the check digits fail.
 * The typed check gives instead a reason in Portuguese for each refusal. The tests share no state,
 * so they can run in any order.
 */
#include <gtest/gtest.h>

#include "timeclock/PersonId.h"

namespace {

using timeclock::FieldKey;

// Both numbers have eleven digits but weigh them differently, so a number can pass one check and
// fail the other. For 529982247 the CPF sum is 295, remainder 9 by 11, which gives 11 - 9 = 2;
// with that 2 added the second sum is 347, remainder 6, which gives 5. Hence 52998224725 passes as
// a CPF and 52998224735 fails already on its first check digit.
TEST(PersonId, CheckDigitsOfCpfAndPis) {
    const struct {
        const char* digits;
        bool cpf;
        bool pis;
    } cases[] = {
        {"52998224725", true, false},
        {"11144477735", true, false},
        {"12345678909", true, false},
        {"52998224724", false, false},  // last digit off
        {"52998224735", false, false},  // first check digit off
        {"17023881830", false, true},   // the PIS of the layout's sample line
        {"12345678900", false, true},
        {"17023881831", false, false},
        {"5299822472", false, false},    // ten digits
        {"529982247250", false, false},  // twelve
        {"5299822472a", false, false},
        {"529.982.247-25", false, false},  // punctuation is the typed check's business
        {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        EXPECT_EQ(timeclock::cpfCheckDigitsValid(c.digits), c.cpf);
        EXPECT_EQ(timeclock::pisCheckDigitsValid(c.digits), c.pis);
        EXPECT_EQ(timeclock::isValidPersonKey(c.digits), c.cpf || c.pis);
    }
    // The function wants exactly the ten digits before the last one and answers with a character,
    // not a number; nine digits give the null character.
    EXPECT_EQ(timeclock::cpfLastCheckDigit("5299822472"), '5');
    EXPECT_EQ(timeclock::cpfLastCheckDigit("529982247"), '\0');
}

TEST(PersonId, NumbersOfOneDigitRepeatedKeyNobody) {
    // With eleven zeros the weighted sums are 0 and so are both check digits, so the repeated
    // digits have to be refused by a rule apart from the arithmetic.
    for (char d = '0'; d <= '9'; ++d) {
        const std::string digits(11, d);
        SCOPED_TRACE(digits);
        EXPECT_FALSE(timeclock::isValidPersonKey(digits));
        EXPECT_FALSE(timeclock::checkTypedPersonId(digits).ok());
    }
    // The arithmetic alone lets them through.
    EXPECT_TRUE(timeclock::cpfCheckDigitsValid("00000000000"));
}

TEST(PersonId, The671CpfFieldEitherWay) {
    // The number may stand left-aligned with a blank after it, or right-aligned after a zero. A
    // digits value of nullopt means the layout itself is refused, while digits with valid false
    // means the number was read but its check digits do not match.
    const struct {
        const char* field;
        std::optional<std::string> digits;
        bool valid;
    } cases[] = {
        {"52998224725 ", "52998224725", true},
        {"052998224725", "52998224725", true},
        {"52998224724 ", "52998224724", false},
        {"152998224725", std::nullopt, false},  // twelve digits, no leading zero
        {" 52998224725", std::nullopt, false},
        {"5299822472X ", std::nullopt, false},
        {"52998224725", std::nullopt, false},  // eleven positions
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const std::optional<FieldKey> key = timeclock::keyFrom671Field(c.field);
        // An ASSERT, because the dereferences below need both optionals to hold a value; a
        // mismatch ends the whole test, not just this row.
        ASSERT_EQ(key.has_value(), c.digits.has_value());
        if (key) {
            EXPECT_EQ(key->digits, *c.digits);
            EXPECT_EQ(key->checkDigitsValid, c.valid);
        }
    }
}

TEST(PersonId, The1510PisFieldAndTheCpfsWrittenInIt) {
    // The first position tells how to read the rest: after "0" or "9" the eleven digits are taken
    // as they stand, after "8" the last one is replaced. For 852998224726 the PIS weights over
    // 5299822472 sum to 291, remainder 5 by 11, so the field must end in 6; the CPF's own last
    // digit comes out as 5. In 852998224637 the closing 7 is right, but the CPF's first check
    // digit is 3 where 529982246 gives 4, so the key is still invalid.
    const struct {
        const char* field;
        std::optional<std::string> digits;
        bool valid;
    } cases[] = {
        {"017023881830", "17023881830", true},  // "0" and a PIS
        {"017023881831", "17023881831", false},
        {"052998224725", "52998224725", true},  // "0" and a CPF, as some clocks write it
        {"952998224725", "52998224725", true},  // "9" and a CPF
        {"952998224724", "52998224724", false},
        // "8", the CPF's first ten digits, and the PIS check digit over them: the CPF's last
        // digit is worked out again.
        {"852998224726", "52998224725", true},
        {"852998224725", "52998224725", false},  // the PIS digit written wrong
        {"852998224637", "52998224636", false},  // the CPF's first check digit wrong
        {"552998224725", std::nullopt, false},
        {"01702388183 ", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const std::optional<FieldKey> key = timeclock::keyFrom1510Field(c.field);
        ASSERT_EQ(key.has_value(), c.digits.has_value());
        if (key) {
            EXPECT_EQ(key->digits, *c.digits);
            EXPECT_EQ(key->checkDigitsValid, c.valid);
        }
    }
}

TEST(PersonId, ATypedCpfOrPisWithTheReasonForARefusal) {
    // Points, hyphens and blanks are dropped before counting, so " . - " is the same as nothing
    // typed. A comma is refused as a character even though eleven digits surround it, and a count
    // of one has its own singular wording.
    const struct {
        const char* typed;
        const char* digits;
        bool cpf;
        bool pis;
        const char* reason;
    } cases[] = {
        {"529.982.247-25", "52998224725", true, false, ""},
        {"52998224725", "52998224725", true, false, ""},
        {" 170.23881.83-0 ", "17023881830", false, true, ""},
        {"", "", false, false, "Informe o CPF ou o PIS."},
        {" . - ", "", false, false, "Informe o CPF ou o PIS."},
        {"529.982.247-2", "", false, false, "O CPF ou PIS tem 11 dígitos; foram digitados 10."},
        {"5", "", false, false, "O CPF ou PIS tem 11 dígitos; foi digitado 1."},
        {"529982247250", "", false, false, "O CPF ou PIS tem 11 dígitos; foram digitados 12."},
        {"529,982,247-25", "", false, false,
         "O CPF ou PIS deve ter só números (pontos, traço e espaços podem ficar)."},
        {"111.111.111-11", "", false, false, "Um CPF ou PIS não tem todos os dígitos iguais."},
        {"529.982.247-24", "", false, false,
         "Os dígitos verificadores não conferem: não é um CPF nem um PIS válido."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const timeclock::TypedPersonId id = timeclock::checkTypedPersonId(c.typed);
        EXPECT_EQ(id.reason, c.reason);
        // An empty reason and ok() must agree in every row; a refused entry also hands back no
        // digits and neither flag, so no half-checked number can be used.
        EXPECT_EQ(id.ok(), std::string(c.reason).empty());
        EXPECT_EQ(id.digits, c.digits);
        EXPECT_EQ(id.isCpf, c.cpf);
        EXPECT_EQ(id.isPis, c.pis);
    }
}

}  // namespace
