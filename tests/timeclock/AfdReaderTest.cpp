#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "AfdBuilder.h"
#include "TestFolder.h"
#include "timeclock/AfdReader.h"

namespace timeclock {

// Problems shown as the report would show them, when a comparison fails.
void PrintTo(const Problem& p, std::ostream* os) {
    *os << p.line << ": " << p.text;
}

}  // namespace timeclock

namespace {

using afdtest::AfdBuilder;
using afdtest::at;
using afdtest::Crc;
using afdtest::Encoding;
using afdtest::Stamp;
using timeclock::AfdFile;
using timeclock::AfdRefused;
using timeclock::Layout;
using timeclock::Problem;
using timeclock::Punch;

// Its check digits by the CPF rule: 529982247 weighted 10 down to 2 sums to 295, remainder 9 by
// 11, so 2; with that 2 added and weights 11 down to 2 the sum is 347, remainder 6, so 5.
constexpr const char* kCpfA = "52998224725";
constexpr const char* kCpfB = "11144477735";
// Both PIS numbers end in 0: the weighted sums of their first ten digits, 176 and 231, are
// multiples of 11, and a result of 11 is written as 0.
constexpr const char* kPisA = "17023881830";
constexpr const char* kPisB = "12345678900";

using Problems = std::vector<Problem>;

// Gives the message of the refusal, or "(read)" when the bytes were accepted, so a comparison
// shows which of the two happened. An exception of another type goes through and fails the test.
std::string refusal(std::string_view bytes, const timeclock::ReadOptions& options = {}) {
    try {
        timeclock::readAfd(bytes, options);
    } catch (const AfdRefused& e) {
        return e.what();
    }
    return "(read)";
}

std::string fileRefusal(const std::filesystem::path& path) {
    try {
        timeclock::readAfdFile(path);
    } catch (const AfdRefused& e) {
        return e.what();
    }
    return "(read)";
}

// The NSRs in the order the punches were kept, which makes it easy to see which lines were left
// out.
std::vector<std::int64_t> nsrs(const AfdFile& file) {
    std::vector<std::int64_t> list;
    for (const Punch& p : file.punches) {
        list.push_back(p.nsr);
    }
    return list;
}

// The key of each layout as its field writes it.
std::string keyField(const AfdBuilder& b, std::string_view key) {
    return b.is671() ? afdtest::cpfField(key) : afdtest::pisField(key);
}

TEST(AfdReader, TheSampleLineOfThePublicLayout) {
    AfdBuilder b(Layout::Portaria1510);
    // Splits into NSR 000000023, type 3, 03062014 and 1443 for the date and time, and 017023881830
    // for the number. Starting at 23 is no gap: the first record may have any NSR.
    b.raw("0000000233030620141443017023881830");
    b.trailer();
    const AfdFile file = timeclock::readAfd(b.bytes());
    EXPECT_EQ(file.layout, Layout::Portaria1510);
    ASSERT_EQ(file.punches.size(), 1u);
    EXPECT_EQ(file.punches[0], (Punch{23, 2, "17023881830", at(2014, 6, 3, 14, 43), '3'}));
    EXPECT_EQ(file.problems, Problems{});
}

// Every record of each layout, written field by field and read back: both check codes, both
// line ends, the employee's number in every form its layout allows.
TEST(AfdReader, EveryFieldOfEveryLayout) {
    const struct {
        const char* name;
        Layout layout;
        Crc crc;
        const char* lineEnd;
        std::string (*field)(std::string_view);
        const char* written;
        const char* key;
    } cases[] = {
        {"671, MODBUS, CR LF, CPF and a blank", Layout::Portaria671, Crc::Modbus, "\r\n",
         afdtest::cpfField, kCpfA, kCpfA},
        {"671, KERMIT, LF, 0 and CPF", Layout::Portaria671, Crc::Kermit, "\n",
         afdtest::cpfFieldZero, kCpfA, kCpfA},
        {"1510, CR LF, 0 and PIS", Layout::Portaria1510, Crc::Modbus, "\r\n", afdtest::pisField,
         kPisA, kPisA},
        {"1510, LF, 9 and CPF", Layout::Portaria1510, Crc::Modbus, "\n", afdtest::cpfIn1510Field,
         kCpfA, kCpfA},
        {"595, KERMIT, CR LF, 8 and CPF", Layout::Portaria595, Crc::Kermit, "\r\n",
         afdtest::cpfIn1510EightField, kCpfA, kCpfA},
        {"595, MODBUS, LF, 0 and PIS", Layout::Portaria595, Crc::Modbus, "\n", afdtest::pisField,
         kPisB, kPisB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool p671 = c.layout == Layout::Portaria671;
        AfdBuilder b(c.layout, c.crc);
        // The same field goes into the employee record and every punch, so each case proves its
        // form of the number in both places.
        const std::string field = c.field(c.written);
        b.employer("Padaria Pão de Açúcar Ltda", "Rua das Flores, 10");  // line 2, NSR 1
        b.employee('I', field, "José da Silva");                         // 3, 2
        b.clockSet({2021, 3, 1, 6, 58}, {2021, 3, 1, 7, 0});             // 4, 3
        b.punch({2021, 3, 1, 8, 0}, field);                              // 5, 4
        b.punch({2021, 3, 1, 12, 1}, field);                             // 6, 5
        if (c.layout != Layout::Portaria1510) {
            b.event("02");  // 7, 6
        }
        if (p671) {
            b.punch7({2021, 3, 1, 13, 2}, field);  // 8, 7
        }
        b.trailer();
        b.signature();
        const std::string bytes = b.bytes(c.lineEnd);
        const AfdFile file = timeclock::readAfd(bytes);

        EXPECT_EQ(file.problems, Problems{});
        EXPECT_EQ(file.layout, c.layout);
        // Header, employer, employee, clock setting, two punches, trailer and signature make 8
        // lines; 595 adds the event, and 671 the event and the REP-P punch. The signature counts
        // as a line though it is no record.
        EXPECT_EQ(file.lines, p671 ? 10 : c.layout == Layout::Portaria595 ? 9 : 8);

        const timeclock::Header& h = file.header;
        EXPECT_EQ(h.employerIdKind, '1');
        EXPECT_EQ(h.employerId, "12345678000195");
        // The 671 header has this field too, left blank by the builder, and a blank field reads as
        // an empty string.
        EXPECT_EQ(h.employerSubId, p671 ? "" : "123456789012");
        EXPECT_EQ(h.companyName, "Padaria Pão de Açúcar Ltda");
        EXPECT_EQ(h.clockNumber, "00004000070001234");
        EXPECT_EQ(h.firstDate, timeclock::Date{std::chrono::year{2021} / 3 / 1});
        EXPECT_EQ(h.lastDate, timeclock::Date{std::chrono::year{2021} / 3 / 31});
        EXPECT_EQ(h.generatedAt, at(2021, 4, 1, 8, 30));
        // From here on the fields exist only in the 671 header; the other layouts must leave them
        // empty, and the kind of identifier a blank.
        EXPECT_EQ(h.layoutVersion, p671 ? "003" : "");
        EXPECT_EQ(h.makerIdKind, p671 ? '1' : ' ');
        EXPECT_EQ(h.makerId, p671 ? "11222333000181" : "");
        EXPECT_EQ(h.clockModel, p671 ? "Modelo Ponto 1" : "");

        ASSERT_EQ(file.employers.size(), 1u);
        const timeclock::EmployerRecord& e = file.employers[0];
        EXPECT_EQ(e.nsr, 1);
        EXPECT_EQ(e.line, 2);
        EXPECT_EQ(e.when, at(2021, 3, 1, 7, 0));
        EXPECT_EQ(e.idKind, '1');
        EXPECT_EQ(e.id, "12345678000195");
        EXPECT_EQ(e.subId, p671 ? "" : "123456789012");
        EXPECT_EQ(e.name, "Padaria Pão de Açúcar Ltda");
        EXPECT_EQ(e.place, "Rua das Flores, 10");

        ASSERT_EQ(file.employees.size(), 1u);
        const timeclock::EmployeeRecord& m = file.employees[0];
        EXPECT_EQ(m.nsr, 2);
        EXPECT_EQ(m.line, 3);
        EXPECT_EQ(m.when, at(2021, 3, 1, 7, 5));
        EXPECT_EQ(m.operation, 'I');
        // The key is the bare number, whatever form the field had. The form with 8 asks the most
        // of the reader: 852998224726 holds only the first ten digits of the CPF, so its last
        // digit, 5, has to be worked out again.
        EXPECT_EQ(m.key, c.key);
        EXPECT_EQ(m.name, "José da Silva");

        ASSERT_EQ(file.clockSets.size(), 1u);
        EXPECT_EQ(file.clockSets[0].nsr, 3);
        EXPECT_EQ(file.clockSets[0].line, 4);
        EXPECT_EQ(file.clockSets[0].before, at(2021, 3, 1, 6, 58));
        EXPECT_EQ(file.clockSets[0].after, at(2021, 3, 1, 7, 0));

        // Each holds NSR, line, key, wall clock time and record type. The line is one more than
        // the NSR because the header has no NSR of its own.
        std::vector<Punch> punches = {{4, 5, c.key, at(2021, 3, 1, 8, 0), '3'},
                                      {5, 6, c.key, at(2021, 3, 1, 12, 1), '3'}};
        if (p671) {
            punches.push_back({7, 8, c.key, at(2021, 3, 1, 13, 2), '7'});
        }
        EXPECT_EQ(file.punches, punches);
        // Events are only counted, not kept as records; 1510 had none written above.
        EXPECT_EQ(file.eventsSkipped, c.layout == Layout::Portaria1510 ? 0 : 1);
    }
}

TEST(AfdReader, NamesInIsoLatinOneAndInUtfEightInOneFile) {
    for (Layout layout : {Layout::Portaria671, Layout::Portaria1510, Layout::Portaria595}) {
        SCOPED_TRACE(timeclock::layoutName(layout));
        AfdBuilder b(layout);
        // Header and first employee differ in encoding, and so do the two employees, so the
        // encoding has to be settled line by line and not once for the file.
        b.header().encoding = Encoding::Utf8;
        b.employee('I', keyField(b, kCpfA), "João Conceição", Encoding::Latin1);
        b.employee('A', keyField(b, kPisA), "Antônia Güell Araújo", Encoding::Utf8);
        b.trailer();
        const std::string bytes = b.bytes();
        // The UTF-8 line holds more bytes than characters: positions count characters.
        ASSERT_NE(bytes.find("Ant\xC3\xB4nia"), std::string::npos);
        // The two searches make sure the builder really wrote both encodings; otherwise the names
        // below would prove nothing about mixing them.
        ASSERT_NE(bytes.find("Jo\xE3o"), std::string::npos);
        const AfdFile file = timeclock::readAfd(bytes);
        EXPECT_EQ(file.problems, Problems{});
        EXPECT_EQ(file.header.companyName, "Padaria Pão de Açúcar Ltda");
        ASSERT_EQ(file.employees.size(), 2u);
        EXPECT_EQ(file.employees[0].name, "João Conceição");
        EXPECT_EQ(file.employees[1].name, "Antônia Güell Araújo");
        EXPECT_EQ(file.employees[1].operation, 'A');
        EXPECT_EQ(file.employees[1].key, kPisA);
    }
}

TEST(AfdReader, ARecordWhoseCheckCodeFailsIsLeftOut) {
    // 1510 is not in the list because its records have no check code, so badCrc would change
    // nothing.
    for (Layout layout : {Layout::Portaria671, Layout::Portaria595}) {
        SCOPED_TRACE(timeclock::layoutName(layout));
        AfdBuilder b(layout, Crc::Modbus);
        const std::string key = keyField(b, kCpfA);
        b.punch({2021, 3, 1, 8, 0}, key);                       // line 2
        b.punch({2021, 3, 1, 12, 0}, key).badCrc = true;        // 3
        b.punch({2021, 3, 1, 13, 0}, key).lowerCaseHex = true;  // 4
        // One record in the other variant is accepted although the header and its neighbours use
        // MODBUS, so the variant is not fixed by the first line.
        b.punch({2021, 3, 1, 17, 0}, key).crc = Crc::Kermit;    // 5: the other variant
        b.employee('I', key, "José da Silva").badCrc = true;    // 6
        b.trailer();
        const AfdFile file = timeclock::readAfd(b.bytes());
        EXPECT_EQ(file.problems, (Problems{{3, "CRC não confere; a marcação fica de fora."},
                                           {6, "CRC não confere; o registro fica de fora."}}));
        // NSR 2 was left out and yet no gap is reported between 1 and 3: a record whose check code
        // fails still holds its place in the sequence.
        EXPECT_EQ(nsrs(file), (std::vector<std::int64_t>{1, 3, 4}));
        EXPECT_TRUE(file.employees.empty());
    }
}

TEST(AfdReader, AHeaderWhoseCheckCodeFailsIsReportedAndTheFileRead) {
    AfdBuilder b(Layout::Portaria671);
    b.header().badCrc = true;
    // The check code is worked out when the bytes are rendered, so it covers this new date and is
    // wrong only by the one that badCrc adds. The two problems are thus independent.
    b.header().put(207, 216, "2021-02-30");
    b.punch({2021, 3, 1, 8, 0}, afdtest::cpfField(kCpfA));
    b.trailer();
    const AfdFile file = timeclock::readAfd(b.bytes());
    EXPECT_EQ(file.problems, (Problems{{1, "No cabeçalho, CRC não confere."},
                                       {1, "No cabeçalho, data que não existe: 30/02/2021."}}));
    // The date that does not exist is left unset rather than moved to a near one, and the punch
    // below it is still read.
    EXPECT_FALSE(file.header.firstDate.has_value());
    EXPECT_EQ(file.punches.size(), 1u);
}

TEST(AfdReader, GapsAndDisorderInTheNsrSequence) {
    AfdBuilder b(Layout::Portaria671);
    const std::string key = afdtest::cpfField(kCpfA);
    b.punch({2021, 3, 1, 8, 0}, key);   // line 2, NSR 1
    b.punch({2021, 3, 1, 12, 0}, key);  // 3, 2
    // Passes over NSR 3, so the next punch gets 4. A single number has a wording of its own; the
    // jump over 5 to 7 below tests the plural.
    b.skipNsr();
    b.punch({2021, 3, 1, 13, 0}, key);  // 4, 4
    b.skipNsr(3);
    b.punch({2021, 3, 1, 17, 0}, key);  // 5, 8
    b.setNextNsr(8);
    b.punch({2021, 3, 2, 8, 0}, key);  // 6, 8 again
    // Going back to 6 after 8 is reported once. The 7 that follows is not, because each NSR is
    // compared with the one on the line before and not with the highest seen.
    b.setNextNsr(6);
    b.punch({2021, 3, 2, 12, 0}, key);  // 7, 6
    b.punch({2021, 3, 2, 13, 0}, key);  // 8, 7
    b.trailer();
    const AfdFile file = timeclock::readAfd(b.bytes());
    EXPECT_EQ(file.problems, (Problems{{4, "Falta o NSR 3: a sequência pula do 2 para o 4."},
                                       {5, "Faltam os NSR 5 a 7: a sequência pula do 4 para o 8."},
                                       {6, "NSR 8 repetido."},
                                       {7, "NSR 6 fora de ordem: vem depois do 8."}}));
    // Trouble in the sequence leaves no punch out: repeated and late ones stay, in the order of
    // the file.
    EXPECT_EQ(nsrs(file), (std::vector<std::int64_t>{1, 2, 4, 8, 8, 6, 7}));
}

TEST(AfdReader, TheTrailerAndWhatComesAfterIt) {
    const std::string key = afdtest::cpfField(kCpfA);
    {
        SCOPED_TRACE("counts that do not match, a line after it");
        AfdBuilder b(Layout::Portaria671);
        b.punch({2021, 3, 1, 8, 0}, key);
        b.punch({2021, 3, 1, 12, 0}, key);
        // In 671 the counts stand in the order of types 2 to 7, nine positions each from 10 on, so
        // type 3 is at 19 to 27 and type 6 at 46 to 54. The file has two punches and no event.
        b.trailer().put(19, 27, "000000003").put(46, 54, "000000001");  // line 4
        b.signature();
        b.raw(afdtest::nsr9(3) + "3");  // line 6
        b.signature(false);
        const AfdFile file = timeclock::readAfd(b.bytes());
        EXPECT_EQ(file.problems,
                  (Problems{{4, "O trailer conta 3 registros do tipo 3, e o arquivo tem 2."},
                            {4, "O trailer conta 1 registro do tipo 6, e o arquivo tem 0."},
                            {6, "Há uma linha depois do trailer; fica de fora."}}));
        EXPECT_EQ(file.punches.size(), 2u);
    }
    {
        SCOPED_TRACE("no trailer");
        AfdBuilder b(Layout::Portaria1510);
        b.punch({2021, 3, 1, 8, 0}, afdtest::pisField(kPisA));
        b.punch({2021, 3, 1, 12, 0}, afdtest::pisField(kPisA));
        const AfdFile file = timeclock::readAfd(b.bytes("\n"));
        EXPECT_EQ(file.problems,
                  (Problems{{3,
                             "O arquivo termina sem o trailer (o registro 999999999): pode ter "
                             "sido cortado."}}));
        EXPECT_EQ(file.punches.size(), 2u);
    }
    {
        SCOPED_TRACE("a trailer of another length, lines after it");
        AfdBuilder b(Layout::Portaria671);
        b.punch({2021, 3, 1, 8, 0}, key);
        // Nine nines make it the trailer although it has only 27 characters; the full length is 9
        // + 6 x 9 + 1 = 64. With the positions of the counts unsure, none is compared.
        b.raw("999999999000000000000000001");  // line 3
        b.punch({2021, 3, 1, 12, 0}, key);     // 4
        b.punch({2021, 3, 1, 13, 0}, key);     // 5
        const AfdFile file = timeclock::readAfd(b.bytes());
        // The two punches after the trailer make one problem between them, placed at the first and
        // naming the last.
        EXPECT_EQ(file.problems,
                  (Problems{{3,
                             "Trailer com 27 caracteres, e o desta Portaria tem 64; as contagens "
                             "de registros não foram conferidas."},
                            {4, "Há linhas depois do trailer (até a linha 5); ficam de fora."}}));
        EXPECT_EQ(file.punches.size(), 1u);
    }
    {
        SCOPED_TRACE("a 595 file with the 1510 trailer, which has no count of events");
        AfdBuilder b(Layout::Portaria595);
        b.punch({2021, 3, 1, 8, 0}, afdtest::pisField(kPisA));
        // 46 characters, with counts for types 2 to 5 only. It is accepted in place of the 55 of a
        // 595 trailer, and the one punch matches its second count.
        b.raw(
            "999999999000000000000000001000000000000000000"
            "9");
        const AfdFile file = timeclock::readAfd(b.bytes());
        EXPECT_EQ(file.problems, Problems{});
    }
}

TEST(AfdReader, LinesOfTheWrongLength) {
    AfdBuilder b(Layout::Portaria671);
    const std::string key = afdtest::cpfField(kCpfA);
    // The cut leaves the date whole but loses most of the number and the check code. The length
    // decides, so nothing is said of the check code.
    b.punch({2021, 3, 1, 8, 0}, key).cutTo = 32;       // line 2
    b.punch({2021, 3, 1, 9, 0}, key).extra = "XYZ";    // 3
    b.punch({2021, 3, 1, 10, 0}, key).extra = "    ";  // 4: blanks after it do no harm
    // Raw lines take their NSR by hand and continue the sequence at 4 and 5, so no gap mixes with
    // the length problems. This one has 9 + 1 + 12 + 12 = 34 characters, which is how the reader
    // can name the layout it belongs to.
    b.raw(afdtest::nsr9(4) + "3" + "010320211100" + "017023881830");  // 5: a 1510 punch
    // Too short to have a type at all, so the message cannot say how long the line should be.
    b.raw(afdtest::nsr9(5));                                          // 6
    b.trailer();
    const AfdFile file = timeclock::readAfd(b.bytes());
    EXPECT_EQ(file.problems,
              (Problems{{2,
                         "Linha cortada: um registro do tipo 3 tem 50 caracteres, e esta linha "
                         "tem 32; a marcação fica de fora."},
                        {3,
                         "Linha longa demais: um registro do tipo 3 tem 50 caracteres, e esta "
                         "linha tem 53; a marcação fica de fora."},
                        {5,
                         "Registro do tipo 3 no tamanho da Portaria 1510 num arquivo da "
                         "Portaria 671: um registro do tipo 3 tem 50 caracteres, e esta linha "
                         "tem 34; a marcação fica de fora."},
                        {6, "Linha cortada: tem só 9 caracteres; fica de fora."}}));
    EXPECT_EQ(nsrs(file), std::vector<std::int64_t>{3});
}

// 1510 records that end in a name or a place may come without their trailing blanks; a 595
// record cannot, its check code is last.
TEST(AfdReader, A1510NameWithoutItsTrailingBlanks) {
    AfdBuilder b(Layout::Portaria1510);
    // The name starts at position 36, so 39 is the last letter of José. In the employer record it
    // starts at 50, and 56 is the last letter of Padaria, which leaves the place off entirely.
    b.employee('I', afdtest::pisField(kPisA), "José").cutTo = 39;
    b.employer("Padaria").cutTo = 56;
    // A punch ends in the employee's number, not in a name, so one character less loses a digit
    // and the line is refused.
    b.punch({2021, 3, 1, 8, 0}, afdtest::pisField(kPisA)).cutTo = 33;
    b.trailer();
    const AfdFile file = timeclock::readAfd(b.bytes());
    EXPECT_EQ(file.problems,
              (Problems{{4,
                         "Linha cortada: um registro do tipo 3 tem 34 caracteres, e esta linha "
                         "tem 33; a marcação fica de fora."}}));
    ASSERT_EQ(file.employees.size(), 1u);
    EXPECT_EQ(file.employees[0].name, "José");
    ASSERT_EQ(file.employers.size(), 1u);
    EXPECT_EQ(file.employers[0].name, "Padaria");
    EXPECT_EQ(file.employers[0].place, "");

    AfdBuilder c(Layout::Portaria595);
    // The same cut in 595 also removes the check code, and the record is refused for being shorter
    // than 87 + 4 = 91 characters.
    c.employee('I', afdtest::pisField(kPisA), "José").cutTo = 39;
    c.trailer();
    EXPECT_EQ(timeclock::readAfd(c.bytes()).problems,
              (Problems{{2,
                         "Linha cortada: um registro do tipo 5 tem 91 caracteres, e esta linha "
                         "tem 39; o registro fica de fora."}}));
}

TEST(AfdReader, DatesAndTimesThatDoNotExist) {
    {
        AfdBuilder b(Layout::Portaria671);
        const std::string key = afdtest::cpfField(kCpfA);
        b.punch({2021, 2, 29, 8, 0}, key);                                         // line 2
        b.punch({2020, 2, 29, 8, 0}, key);                                         // 3: a leap year
        b.punch({2021, 3, 1, 24, 0}, key);                                         // 4
        b.punch({2021, 4, 31, 8, 0}, key);                                         // 5
        // Overwrites the date and time field of a good punch. Since the check code is worked out
        // afterwards, the field is the only thing wrong with the line.
        b.punch({2021, 3, 1, 8, 0}, key).put(11, 34, "2021-03-0xT08:00:00-0300");  // 6
        b.punch({2021, 3, 1, 8, 0}, key).put(11, 34, "2021-03-01 08:00:00-0300");  // 7
        b.punch({2021, 3, 1, 8, 0}, key).put(11, 34, "2021-03-01T08:00:60-0300");  // 8
        // Another zone is accepted and not converted: the punch reads as 08:00, as it would with
        // -0300.
        b.punch({2021, 3, 1, 8, 0}, key).put(11, 34, "2021-03-01T08:00:00+0000");  // 9
        b.trailer();
        const AfdFile file = timeclock::readAfd(b.bytes());
        // Two kinds of trouble are told apart. Digits in the right places that name no real day or
        // time are shown in the day/month/year form; a field that does not have the expected shape
        // is quoted as it stands.
        EXPECT_EQ(file.problems,
                  (Problems{{2, "Data que não existe: 29/02/2021; a marcação fica de fora."},
                            {4, "Hora que não existe: 24:00; a marcação fica de fora."},
                            {5, "Data que não existe: 31/04/2021; a marcação fica de fora."},
                            {6,
                             "Data e hora ilegíveis: \"2021-03-0xT08:00:00-0300\"; a marcação "
                             "fica de fora."},
                            {7,
                             "Data e hora ilegíveis: \"2021-03-01 08:00:00-0300\"; a marcação "
                             "fica de fora."},
                            {8, "Hora que não existe: 08:00:60; a marcação fica de fora."}}));
        EXPECT_EQ(nsrs(file), (std::vector<std::int64_t>{2, 8}));
        // The zone is not the wall clock's business.
        EXPECT_EQ(file.punches[1].when, at(2021, 3, 1, 8, 0));
    }
    {
        AfdBuilder b(Layout::Portaria1510);
        const std::string key = afdtest::pisField(kPisA);
        // The 1510 field has digits only, ddmmyyyyhhmm, and no seconds or zone. Day, month and
        // minute each go just past their range, and 23:59 is the last minute that must still be
        // read.
        b.punch({2021, 1, 32, 8, 0}, key);    // line 2
        b.punch({2021, 13, 1, 8, 0}, key);    // 3
        b.punch({2021, 1, 31, 8, 60}, key);   // 4
        b.punch({2021, 1, 31, 23, 59}, key);  // 5
        b.trailer();
        const AfdFile file = timeclock::readAfd(b.bytes());
        EXPECT_EQ(file.problems,
                  (Problems{{2, "Data que não existe: 32/01/2021; a marcação fica de fora."},
                            {3, "Data que não existe: 01/13/2021; a marcação fica de fora."},
                            {4, "Hora que não existe: 08:60; a marcação fica de fora."}}));
        EXPECT_EQ(nsrs(file), std::vector<std::int64_t>{4});
    }
}

// A number that fails its check digits is reported once, however many punches carry it.
TEST(AfdReader, CpfOrPisWithWrongCheckDigits) {
    {
        AfdBuilder b(Layout::Portaria671);
        const std::string bad = afdtest::cpfField("52998224724");
        b.punch({2021, 3, 1, 8, 0}, bad);                                    // line 2
        b.punch({2021, 3, 1, 12, 0}, afdtest::cpfField(kCpfB));              // 3
        b.punch({2021, 3, 1, 13, 0}, afdtest::cpfFieldZero("52998224724"));  // 4
        b.punch({2021, 3, 1, 17, 0}, bad);                                   // 5
        b.employee('I', afdtest::cpfField("11144477736"), "Maria");          // 6
        // Equal digits pass the check digit arithmetic: for nine 2s the sum is 108, remainder 9,
        // digit 2, and the next sum, 130, gives 2 again. So they need a rule and a message of
        // their own.
        b.employee('I', afdtest::cpfField("22222222222"), "Ana");            // 7
        b.punch({2021, 3, 1, 18, 0}, "5299822472X ");                        // 8
        // A twelve-digit field must start with 0 to be a CPF in 671. With 1 in front it cannot be
        // read, although the other eleven digits are a good CPF.
        b.punch({2021, 3, 1, 18, 0}, "152998224725");                        // 9
        b.trailer();
        const AfdFile file = timeclock::readAfd(b.bytes());
        EXPECT_EQ(file.problems,
                  (Problems{{2,
                             "CPF 52998224724 com dígitos verificadores errados: 3 marcações "
                             "ficam de fora, a primeira nesta linha."},
                            {6,
                             "CPF 11144477736 com dígitos verificadores errados: o registro "
                             "fica de fora."},
                            {7,
                             "CPF 22222222222 inválido, com todos os dígitos iguais: o "
                             "registro fica de fora."},
                            {8, "CPF ilegível: \"5299822472X \"; a marcação fica de fora."},
                            {9, "CPF ilegível: \"152998224725\"; a marcação fica de fora."}}));
        // Only the punch with kCpfB is kept.
        EXPECT_EQ(nsrs(file), std::vector<std::int64_t>{2});
        EXPECT_TRUE(file.employees.empty());
    }
    {
        AfdBuilder b(Layout::Portaria1510);
        // The check digit over 1702388183 is 0, not 1.
        b.punch({2021, 3, 1, 8, 0}, afdtest::pisField("17023881831"));        // line 2
        b.punch({2021, 3, 1, 8, 0}, afdtest::cpfIn1510Field("52998224724"));  // 3
        // The first character tells what the 1510 field holds: 0 for a PIS, 9 or 8 for a CPF. A 5
        // is none of them, so the field as a whole is unreadable.
        b.punch({2021, 3, 1, 8, 0}, "552998224725");                          // 4
        b.trailer();
        EXPECT_EQ(timeclock::readAfd(b.bytes()).problems,
                  (Problems{{2,
                             "PIS 17023881831 com dígitos verificadores errados: a marcação "
                             "fica de fora."},
                            {3,
                             "CPF 52998224724 com dígitos verificadores errados: a marcação "
                             "fica de fora."},
                            {4, "PIS ilegível: \"552998224725\"; a marcação fica de fora."}}));
    }
}

TEST(AfdReader, RecordsTheLayoutDoesNotHave) {
    AfdBuilder b(Layout::Portaria1510);
    b.raw(afdtest::nsr9(1) + "8" + std::string(24, '0'));  // line 2
    b.setNextNsr(2);
    b.event();                                                 // 3: 1510 has no events
    b.raw(afdtest::nsr9(3) + "3\t" + std::string(23, '0'));    // 4
    b.raw(AfdBuilder(Layout::Portaria1510).header().bytes());  // 5
    b.raw("00000000X3" + std::string(24, '0'));                // 6
    b.setNextNsr(5);
    b.punch({2021, 3, 1, 8, 0}, afdtest::pisField(kPisA));  // 7
    b.trailer();
    const AfdFile file = timeclock::readAfd(b.bytes());
    EXPECT_EQ(file.problems,
              (Problems{{2, "Tipo de registro desconhecido: \"8\"; a linha fica de fora."},
                        {3, "Tipo de registro desconhecido: \"6\"; a linha fica de fora."},
                        {4, "A linha tem caracteres de controle; fica de fora."},
                        {5, "Cabeçalho repetido; a linha fica de fora."},
                        {6, "NSR ilegível: \"00000000X\"; a linha fica de fora."}}));
    EXPECT_EQ(nsrs(file), std::vector<std::int64_t>{5});
}

TEST(AfdReader, WhatIsNoAfdIsRefusedWithOneSentence) {
    AfdBuilder b1510(Layout::Portaria1510);
    AfdBuilder mixed(Layout::Portaria671);
    // Swaps in the whole header line, length included, while the builder goes on writing 671
    // records below it.
    mixed.header() = b1510.header();
    mixed.punch({2021, 3, 1, 8, 0}, afdtest::cpfField(kCpfA));
    mixed.punch({2021, 3, 1, 12, 0}, afdtest::cpfField(kCpfA));
    mixed.trailer();
    // The literal is split because E is a hex digit: in one piece the escape would run on into it.
    std::string binary =
        "\x7F"
        "ELF\x02\x01\x01";
    // The zero bytes are made by count, since a string built from a literal would end at the first
    // of them.
    binary += std::string(10, '\0') + "\n" + std::string(100, '\x01');
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty", "", "O arquivo está vazio: não é um AFD."},
        {"blank lines", "\r\n\n   \n", "O arquivo está vazio: não é um AFD."},
        {"binary", binary, "O arquivo não é um AFD: não é um arquivo de texto."},
        {"a spreadsheet", "Nome;CPF\r\nJosé;52998224725\r\n",
         "O arquivo não é um AFD: a primeira linha não é o cabeçalho de um AFD, que começa com "
         "0000000001."},
        {"a header of no layout", "0000000001" + std::string(240, ' ') + "\r\n",
         "O arquivo não é um AFD: o cabeçalho tem 250 caracteres, e o de um AFD tem 302 (Portaria "
         "671), 232 (Portaria 1510) ou 236 (Portaria 595)."},
        {"one endless line", std::string(5000, '0'),
         "O arquivo não é um AFD: a linha 1 é longa demais para um registro de AFD."},
        {"a long line later", b1510.bytes() + std::string(3000, 'x') + "\n",
         "O arquivo não é um AFD: a linha 2 é longa demais para um registro de AFD."},
        {"a 1510 header over 671 records", mixed.bytes(),
         "O arquivo não é um AFD: o cabeçalho é da Portaria 1510, e os registros têm o tamanho "
         "dos da Portaria 671."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole sentence is compared, and "(read)" would stand here if the bytes were
        // accepted.
        EXPECT_EQ(refusal(c.bytes), c.message);
    }
}

TEST(AfdReader, AFileTooLargeIsRefusedBeforeItIsRead) {
    const afdtest::TestFolder folder;
    const std::filesystem::path big = folder.path() / "grande.txt";
    { std::ofstream(big) << AfdBuilder(Layout::Portaria671).bytes(); }
    // The stream above lives in a block of its own, so it is flushed and closed before the size is
    // changed.
    std::filesystem::resize_file(big, 1024ULL * 1024 * 1024);  // sparse: no gigabyte written
    EXPECT_EQ(fileRefusal(big),
              "O arquivo é grande demais para um AFD: tem 1.024 MB, e o programa lê até 256 MB.");

    timeclock::ReadOptions small;
    // One header of 302 characters and 40 punches of 50, each with CR LF, make 2,384 bytes. The
    // message rounds up: 2,384 bytes is shown as 3 KB and the limit of 1,000 as 1 KB. The limit
    // holds for bytes in memory as well as for files.
    small.maxFileBytes = 1000;
    AfdBuilder b(Layout::Portaria671);
    for (int i = 0; i < 40; ++i) {
        b.punch({2021, 3, 1, 8, i}, afdtest::cpfField(kCpfA));
    }
    EXPECT_EQ(refusal(b.bytes(), small),
              "O arquivo é grande demais para um AFD: tem 3 KB, e o programa lê até 1 KB.");
}

TEST(AfdReader, AFileThatCannotBeOpenedOrIsNoFile) {
    const afdtest::TestFolder folder;
    EXPECT_EQ(fileRefusal(folder.path()),
              "O arquivo " + folder.path().string() + " não é um arquivo comum: não é um AFD.");
    const std::filesystem::path missing = folder.path() / "nenhum.txt";
    // Only the start is compared, because the reason after the colon is not this test's concern
    // and may differ between systems.
    EXPECT_THAT(fileRefusal(missing),
                testing::StartsWith("Não foi possível abrir o arquivo " + missing.string() + ": "));
}

TEST(AfdReader, AByteOrderMarkAndBlankLinesAreNoRecords) {
    AfdBuilder b(Layout::Portaria671);
    b.raw("");                                               // line 2
    b.punch({2021, 3, 1, 8, 0}, afdtest::cpfField(kCpfA));   // 3
    b.raw("   ");                                            // 4
    b.punch({2021, 3, 1, 12, 0}, afdtest::cpfField(kCpfA));  // 5
    b.trailer();                                             // 6
    const AfdFile file = timeclock::readAfd("\xEF\xBB\xBF" + b.bytes() + "\r\n\r\n");
    EXPECT_EQ(file.problems, Problems{});
    ASSERT_EQ(file.punches.size(), 2u);
    // Blank lines are skipped as records yet keep their line number, so a problem points at the
    // line an editor would show.
    EXPECT_EQ(file.punches[0].line, 3);
    EXPECT_EQ(file.punches[1].line, 5);
    EXPECT_EQ(file.lines, 8);
}

TEST(AfdReader, ProblemsOfRecordsBeyondTheLimitAreCounted) {
    AfdBuilder b(Layout::Portaria671);
    for (int i = 0; i < 10; ++i) {
        b.punch({2021, 3, 1, 8, i}, afdtest::cpfField(kCpfA)).badCrc = true;
    }
    // Can still be set after the punches, because the header is rendered only by b.bytes().
    b.header().badCrc = true;
    timeclock::ReadOptions options;
    options.maxProblems = 3;
    const AfdFile file = timeclock::readAfd(b.bytes(), options);
    // The header's problem and the missing trailer are about the whole file: always listed.
    ASSERT_EQ(file.problems.size(), 5u);
    EXPECT_EQ(file.problems[0], (Problem{1, "No cabeçalho, CRC não confere."}));
    EXPECT_EQ(file.problems[3], (Problem{4, "CRC não confere; a marcação fica de fora."}));
    EXPECT_EQ(file.problems[4].line, 11);
    EXPECT_EQ(file.problemsNotListed, 7);
}

// A file of several megabytes read a piece at a time gives what the whole of it in memory
// gives, lines cut across the pieces included, and says how far it is.
TEST(AfdReader, AFileReadInPiecesWithProgressAndCancel) {
    AfdBuilder b(Layout::Portaria671);
    b.employee('I', afdtest::cpfField(kCpfA), "Conceição", Encoding::Utf8);
    for (int day = 0; day < 60000; ++day) {
        // Every stamp exists: months 1 to 12, days 1 to 28, hours 8 to 17. None can add a problem
        // to the seven expected.
        const Stamp when{2021, 1 + day / 5000, 1 + day % 28, 8 + day % 10, day % 60};
        // Spoils the check code of punches 0, 9999, 19998 and so on to 59994, seven in all, spread
        // over the file.
        b.punch(when, afdtest::cpfField(day % 2 == 0 ? kCpfA : kCpfB)).badCrc = day % 9999 == 0;
    }
    b.trailer();
    const afdtest::TestFolder folder;
    const std::filesystem::path path = b.write(folder.path() / "afd.txt");
    const std::uint64_t size = std::filesystem::file_size(path);
    // The 60,000 punches alone take 52 bytes each with CR LF, 3,120,000 in all. A smaller file
    // might be read in too few pieces for the cuts to be tested.
    ASSERT_GT(size, 3u * 1000 * 1000);  // three pieces and more

    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    timeclock::ReadOptions options;
    options.progress = [&](std::uint64_t done, std::uint64_t total) {
        calls.emplace_back(done, total);
        return true;
    };
    // Read once through the file with progress and once from memory without, so neither the pieces
    // nor the callback may change the result.
    const AfdFile fromFile = timeclock::readAfdFile(path, options);
    const AfdFile inMemory = timeclock::readAfd(b.bytes());
    EXPECT_EQ(fromFile.punches, inMemory.punches);
    EXPECT_EQ(fromFile.problems, inMemory.problems);
    EXPECT_EQ(fromFile.punches.size(), 60000u - 7u);
    EXPECT_EQ(fromFile.problems.size(), 7u);
    ASSERT_GE(calls.size(), 4u);
    for (std::size_t i = 1; i < calls.size(); ++i) {
        // Progress may stand still between two calls but not go back, and the last call must
        // report the full size.
        EXPECT_LE(calls[i - 1].first, calls[i].first);
    }
    EXPECT_EQ(calls.back(), std::make_pair(size, size));

    timeclock::ReadOptions stop;
    int asked = 0;
    // Returns true on the first call and false on the second, which cancels. The count of 2
    // afterwards shows that the reader does not ask again once told to stop.
    stop.progress = [&](std::uint64_t, std::uint64_t) { return ++asked < 2; };
    EXPECT_THROW(timeclock::readAfdFile(path, stop), timeclock::AfdCancelled);
    EXPECT_EQ(asked, 2);
    // Back to zero so that the same callback lets the first call pass and cancels a reading from
    // memory at the second.
    asked = 0;
    EXPECT_THROW(timeclock::readAfd(b.bytes(), stop), timeclock::AfdCancelled);
}

}  // namespace
