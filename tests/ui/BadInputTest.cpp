// Awkward texts through the real window: quotes, SQL, control characters and characters that
// Windows-1252 lacks, in employee names, months and the company name. Each is stored exactly
// (cut only to its column, counted in characters), shown back as stored, and printed as 21
// lines ended by CR LF with "?" for what Windows-1252 cannot show.
#include <sqlite3.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QStringDecoder>
#include <QTableView>

#include "print/Windows1252.h"
#include "tests/ui/CardSteps.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/RawDatabase.h"
#include "widgets/PlainTextValidator.h"

namespace {

using namespace std::string_literals;

using testsupport::RawDatabase;

constexpr cardsteps::Day kDay{1, "08:00", "08:00", "12:00", "13:00", "17:00"};

// Every character as written, a byte-order mark at the start included (which
// QString::fromUtf8 would drop).
QString u8(const std::string& s) {
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decode(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

// How a text reaches a field.
enum class Entry { Typed, Pasted };

// Puts text into a field as the operator would: typed key by key, or pasted over its text.
void enter(QLineEdit* edit, const QString& text, Entry how) {
    if (how == Entry::Typed) {
        cardsteps::typeInto(edit, text);
        return;
    }
    edit->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
}

// The bytes that reached the printer, split into lines at CR LF; a CR or LF anywhere else, or
// any other control byte, is a fault of the layout.
std::vector<std::string> printedLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '\r') {
            EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "a CR alone at " << i;
            lines.push_back(bytes.substr(start, i - start));
            start = i + 2;
            ++i;
        } else {
            EXPECT_FALSE(b < 0x20 || b == 0x7F) << "control byte " << int(b) << " at " << i;
        }
    }
    EXPECT_EQ(start, bytes.size()) << "the printout does not end with CR LF";
    return lines;
}

// The lines of card c (from 0) of a printout: 21 each, three empty lines after every third.
std::vector<std::string> cardLines(const std::vector<std::string>& lines, std::size_t c) {
    const std::size_t first = c * 21 + (c / 3) * 3;
    if (first + 21 > lines.size()) {
        ADD_FAILURE() << "card " << c << " is not in the printout";
        return {};
    }
    return {lines.begin() + static_cast<std::ptrdiff_t>(first),
            lines.begin() + static_cast<std::ptrdiff_t>(first + 21)};
}

void expectPrintoutShape(const std::vector<std::string>& lines, std::size_t cards) {
    EXPECT_EQ(lines.size(), cards * 21 + (cards / 3) * 3);
    for (std::size_t c = 0; c < cards; ++c) {
        const auto card = cardLines(lines, c);
        if (card.empty()) {
            continue;
        }
        SCOPED_TRACE("card " + std::to_string(c + 1));
        EXPECT_TRUE(card[0].starts_with(std::string(46, ' ')));
        EXPECT_TRUE(card[1].starts_with("Nome: "));
        EXPECT_EQ(card[2].substr(0, 10), "      Dia:");
        EXPECT_TRUE(card[19].starts_with("Total de Horas Noturnas: "));
        EXPECT_TRUE(card[20].starts_with("Total de Horas Trabalhadas: "));
        if ((c + 1) % 3 == 0 && c + 1 < cards) {
            const std::size_t after = (c + 1) * 21 + (c / 3) * 3;
            for (std::size_t k = 0; k < 3; ++k) {
                EXPECT_EQ(lines[after + k], "");
            }
        }
    }
}

class BadInput : public testsupport::MainWindowTest {
  protected:
    bool StartsWindow() const override { return false; }

    void SetUp() override {
        fakes.printers.names = {"Epson LX-300 em LPT1:"};
        StartWindow();
    }

    RawDatabase Db() const { return RawDatabase(folder->DatabaseFile()); }

    // Prints every stored card to the fake printer and returns its lines.
    std::vector<std::string> Print() {
        Click(ui().btnec);
        fakes.destinations.written.clear();
        fakes.dialogs.AnswerNext(true);
        Click(ui().btnimprimir);
        EXPECT_EQ(fakes.dialogs.TakeTexts().size(), 1u);  // the question alone
        return printedLines(fakes.destinations.written);
    }
};

// ---- what the name and month fields keep of what reaches them --------------------------------

struct FieldCase {
    const char* name;
    Entry how;
    std::string before;  // the field's text, with the cursor at its end
    std::string entered;
    std::string kept;
};

void PrintTo(const FieldCase& c, std::ostream* out) {
    *out << c.name;
}

class TheFieldsKeep : public BadInput, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(TheFieldsKeep, TheTextWithoutControlCharacters) {
    const FieldCase& c = GetParam();
    Click(ui().btnec);
    Click(ui().btnCalcF);
    for (QLineEdit* edit : {ui().edtnomefunc, ui().cbxmes->lineEdit(), ui().edtnomeemp}) {
        SCOPED_TRACE(edit->objectName().toStdString() + " in " +
                     edit->parentWidget()->objectName().toStdString());
        if (edit == ui().edtnomeemp) {
            Click(ui().btnminfo);
            Click(ui().btnAlterar);
        }
        edit->setText(u8(c.before));
        edit->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        if (ui().cbxmes->view()->isVisible()) {
            ui().cbxmes->hidePopup();
        }
        edit->end(false);
        if (c.how == Entry::Typed) {
            cardsteps::typeText(edit, u8(c.entered));
        } else {
            QApplication::clipboard()->setText(u8(c.entered));
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        }
        QApplication::processEvents();
        EXPECT_EQ(edit->text().toStdString(), c.kept);
        EXPECT_TRUE(fakes.dialogs.shown.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, TheFieldsKeep,
    ::testing::Values(
        FieldCase{"TypedControlCharactersAreNotTaken", Entry::Typed, "Ana",
                  "\x1b\x07\0\x7f\xc2\x85\xc2\x9b"s, "Ana"},
        FieldCase{"TypedQuotesAndOtherScripts", Entry::Typed, "", "O'Brien \"Zé\" ğ € 😀 山田",
                  "O'Brien \"Zé\" ğ € 😀 山田"},
        FieldCase{"APastedCellLosesItsLineBreak", Entry::Pasted, "", "Ana Maria\n", "Ana Maria"},
        FieldCase{"APastedRowKeepsItsWordsApart", Entry::Pasted, "", "Ana\tMaria\r\nSilva",
                  "Ana Maria Silva"},
        FieldCase{"PastedAfterTheTextTypedBefore", Entry::Pasted, "Ana", "\tSilva\r\n",
                  "Ana Silva"},
        FieldCase{"APastedZeroEscapeAndC1Control", Entry::Pasted, "",
                  "\x1b[1mAna\0Silva\xc2\x85Jr\x7f"s, "[1mAna Silva Jr"},
        FieldCase{"PastedQuotesAndSqlStayAsTheyAre", Entry::Pasted, "", "'); DROP TABLE FICHA;--",
                  "'); DROP TABLE FICHA;--"},
        FieldCase{"PastedCharactersOutsideWindows1252Stay", Entry::Pasted, "",
                  "Ğülşen ❤️ 🇧🇷 中文", "Ğülşen ❤️ 🇧🇷 中文"},
        // What shows nothing and only steers the direction of the text, or marks its start.
        FieldCase{"TypedInvisibleCharactersAreNotTaken", Entry::Typed, "Ana",
                  "\u200E Maria\u200F\u202A\u202B\u202C\u202D\u202E Silva"
                  "\u2066\u2067\u2068\u2069\uFEFF",
                  "Ana Maria Silva"},
        FieldCase{"PastedInvisibleCharactersAreDropped", Entry::Pasted, "",
                  "\uFEFF\u202BAna\u202C Ma\u200Fria \u2067Silva\u2069\u200E", "Ana Maria Silva"},
        FieldCase{"PastedLineSeparatorsKeepWordsApart", Entry::Pasted, "",
                  "\u2028Ana\u2028Maria\u2029\u2029Silva\u2029", "Ana Maria Silva"},
        FieldCase{"TypedLineSeparatorsAreNotTaken", Entry::Typed, "Ana", "\u2028\u2029 Maria\u2029",
                  "Ana Maria"},
        // The joiners stay: an emoji sequence and a word of a script that needs them.
        FieldCase{"TheJoinersStay", Entry::Pasted, "",
                  "👨\u200D👩\u200D👧 \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645",
                  "👨\u200D👩\u200D👧 \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"}),
    [](const auto& info) { return std::string(info.param.name); });

// Pasted into the middle of a name: the cursor stays right after what was pasted.
TEST(PlainTextValidator, KeepsTheCursorAfterThePastedText) {
    struct Case {
        std::string text;  // as the field holds it after the paste
        int cursor;        // after the paste, in UTF-16 units
        std::string kept;
        int keptCursor;
    };
    const Case cases[] = {
        {"Ana Maria\nJr", 10, "Ana Maria Jr", 10},    // "Maria\n" pasted before "Jr"
        {"Ana \tMaria Jr", 10, "Ana  Maria Jr", 10},  // "\tMaria" pasted after "Ana "
        {"Ana\r\n\r\n", 7, "Ana", 3},                 // line breaks pasted at the end
        {"\x1b\x1b"
         "Ana",
         2, "Ana", 0},                                        // controls pasted at the start
        {"Ana\t|Jr", 4, "Ana |Jr", 4},                        // a tab pasted before "|Jr"
        {"Zé😀\nX", 5, "Zé😀 X", 5},                            // after an astral character
        {"Ana \u202EMaria\u202C Jr", 11, "Ana Maria Jr", 9},  // "\u202EMaria\u202C" pasted
        {"\uFEFFAna", 1, "Ana", 0},                           // a mark pasted at the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int pos = c.cursor;
        EXPECT_EQ(PlainTextValidator::Clean(u8(c.text), &pos).toStdString(), c.kept);
        EXPECT_EQ(pos, c.keptCursor);
    }
}

// The company name field holds 60 UTF-16 units, its limit from the form: a character cut in two
// there is dropped whole rather than stored as a broken one.
TEST_F(BadInput, TheCompanyFieldNeverKeepsHalfACharacter) {
    Click(ui().btnAlterar);
    const std::string text = std::string(59, 'a') + "😀b";
    enter(ui().edtnomeemp, u8(text), Entry::Pasted);
    EXPECT_EQ(ui().edtnomeemp->text().toStdString(), std::string(59, 'a'));
    enter(ui().edtnomeemp, u8(repeat("😀", 31)), Entry::Pasted);
    EXPECT_EQ(ui().edtnomeemp->text().toStdString(), repeat("😀", 30));
    Click(ui().btnSalvar);
    EXPECT_EQ(Db().Text("SELECT Nome_Empresa FROM Info"), repeat("😀", 30));
}

// ---- cards: stored exactly, shown back, printed whole -----------------------------------------

struct CardText {
    const char* name;
    Entry how;
    std::string nome;  // entered into the name field
    std::string mes;   // entered into the month box
    std::string storedNome;
    std::string storedMes;
    std::string printedNome;  // Windows-1252 bytes
    std::string printedMes;
};

const CardText kCards[] = {
    {"Quotes", Entry::Typed, "O'Brien \"Zé\" d'Ávila", "Mar'ço\"", "O'Brien \"Zé\" d'Ávila",
     "Mar'ço\"", "O'Brien \"Z\xE9\" d'\xC1vila", "Mar'\xE7o\""},
    {"SqlFragments", Entry::Typed, "'); DROP TABLE FICHA;--", "' OR '1'='1",
     "'); DROP TABLE FICHA;--", "' OR '1'='1", "'); DROP TABLE FICHA;--", "' OR '1'='1"},
    {"MoreSql", Entry::Pasted, "x\"); DELETE FROM Info; --", "%_\\'", "x\"); DELETE FROM Info; --",
     "%_\\'", "x\"); DELETE FROM Info; --", "%_\\'"},
    {"PastedControlCharacters", Entry::Pasted, "Ana\tMaria\r\nSilva\x1b\0"s, "Mai\no\r\n",
     "Ana Maria Silva", "Mai o", "Ana Maria Silva", "Mai o"},
    {"OutsideWindows1252", Entry::Typed, "Ğülşen Öztürk", "Şubat", "Ğülşen Öztürk", "Şubat",
     "?\xFCl?en \xD6zt\xFCrk", "?ubat"},
    {"InsideWindows1252AboveLatin1", Entry::Typed, "Œuvre ‘Zé’ — šŸ €", "€uro‰",
     "Œuvre ‘Zé’ — šŸ €", "€uro‰", "\x8Cuvre \x91Z\xE9\x92 \x97 \x9A\x9F \x80", "\x80uro\x89"},
    {"Emoji", Entry::Typed, "Ana 😀 Silva ❤️", "Março 🎉", "Ana 😀 Silva ❤️", "Março 🎉",
     "Ana ? Silva ??", "Mar\xE7o ?"},
    {"Cjk", Entry::Typed, "山田太郎", "三月", "山田太郎", "三月", "????", "??"},
    {"InvisibleCharacters", Entry::Pasted, "\uFEFF\u202BAna\u202C Silva\u200E\u2028",
     "\u2067Março\u2069\u2029", "Ana Silva", "Março", "Ana Silva", "Mar\xE7o"},
    {"CombiningAccent", Entry::Typed, "Jose\xCC\x81", "Marc\xCC\xA7o", "Jose\xCC\x81",
     "Marc\xCC\xA7o", "Jose?", "Marc?o"},
    {"AstralCutToTheColumn", Entry::Pasted, repeat("😀", 45), repeat("月", 20), repeat("😀", 40),
     repeat("月", 15), std::string(40, '?'), std::string(15, '?')},
    {"AccentedCutToTheColumn", Entry::Typed, repeat("ção", 15), repeat("é", 16),
     repeat("ção", 13) + "ç", repeat("é", 15), repeat("\xE7\xE3o", 13) + "\xE7",
     repeat("\xE9", 15)},
};

TEST_F(BadInput, CardTextsAreStoredExactlyShownBackAndPrintedWhole) {
    RawDatabase db = Db();
    db.Exec("INSERT INTO Info (Nome_Empresa) VALUES ('Empresa')");
    window->qryInfo.Close();
    Click(ui().btnec);
    for (const CardText& c : kCards) {
        SCOPED_TRACE(c.name);
        cardsteps::click(ui().btnCalcF);
        enter(ui().edtnomefunc, u8(c.nome), c.how);
        ui().cbxmes->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ui().cbxmes->hidePopup();
        enter(ui().cbxmes->lineEdit(), u8(c.mes), c.how);
        cardsteps::saveDay(*window, fakes.dialogs, kDay, true);
        Click(ui().btnFinalC);
        EXPECT_TRUE(fakes.dialogs.shown.empty())
            << fakes.dialogs.TakeTexts().join("|").toStdString();
    }
    std::int64_t controle = 0;
    for (const CardText& c : kCards) {
        SCOPED_TRACE(c.name);
        ++controle;
        const std::string where = " FROM FICHA WHERE CONTROLE = " + std::to_string(controle);
        EXPECT_EQ(db.Text("SELECT NOME" + where), c.storedNome);
        EXPECT_EQ(db.Text("SELECT MES" + where), c.storedMes);
        // The grid shows each as stored.
        const int row = static_cast<int>(controle - 1);
        EXPECT_EQ(ui().DBGrid1->model()->index(row, 1).data().toString().toStdString(),
                  c.storedNome);
        EXPECT_EQ(ui().DBGrid1->model()->index(row, 2).data().toString().toStdString(),
                  c.storedMes);
    }
    EXPECT_EQ(db.Int("SELECT count(*) FROM FICHA"), std::size(kCards));
    EXPECT_EQ(db.Text("SELECT Nome_Empresa FROM Info"), "Empresa");

    const auto lines = Print();
    expectPrintoutShape(lines, std::size(kCards));
    for (std::size_t i = 0; i < std::size(kCards); ++i) {
        SCOPED_TRACE(kCards[i].name);
        const auto card = cardLines(lines, i);
        ASSERT_EQ(card.size(), 21u);
        EXPECT_EQ(card[0], std::string(46, ' ') + "Empresa");
        EXPECT_EQ(card[1], "Nome: " + kCards[i].printedNome + std::string(18, ' ') +
                               "mes de apuracao: " + kCards[i].printedMes);
        EXPECT_EQ(card[20],
                  "Total de Horas Trabalhadas: 08:00:00         Total de Horas a Menor: "
                  "00:00:00");
    }
}

// Cards that another program stored with control characters and zero bytes in them (the
// window's own fields let none in): read back exactly, and printed with "?" in their place.
TEST_F(BadInput, ControlCharactersStoredElsewhereAreShownAndPrintedAsQuestionMarks) {
    struct Stored {
        std::string nome;
        std::string mes;
        std::string printedNome;
        std::string printedMes;
    };
    const Stored cards[] = {
        {"Ana\r\nSilva\0Jr"s, "Mar\fço", "Ana??Silva?Jr", "Mar?\xE7o"},
        {"\x1b"
         "E\x1b@Bold\x0e",
         "\x1b[2J", "?E?@Bold?", "?[2J"},
        {"Del\x7f"
         "C1\xc2\x80\xc2\x9f",
         "\t", "Del?C1??", "?"},
    };
    RawDatabase db = Db();
    for (std::size_t i = 0; i < std::size(cards); ++i) {
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db.Handle(),
                                     "INSERT INTO FICHA (CONTROLE, NOME, MES) VALUES (?, ?, ?)", -1,
                                     &s, nullptr),
                  SQLITE_OK);
        sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(i + 1));
        sqlite3_bind_text(s, 2, cards[i].nome.data(), static_cast<int>(cards[i].nome.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, cards[i].mes.data(), static_cast<int>(cards[i].mes.size()),
                          SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(s), SQLITE_DONE);
        sqlite3_finalize(s);
    }
    Click(ui().btnec);
    for (std::size_t i = 0; i < std::size(cards); ++i) {
        SCOPED_TRACE(i + 1);
        window->qryFicha2.MoveTo(static_cast<int>(i));
        EXPECT_EQ(window->qryFicha2.FieldByName("NOME").AsString(), cards[i].nome);
        EXPECT_EQ(window->qryFicha2.FieldByName("MES").AsString(), cards[i].mes);
        EXPECT_EQ(ui().DBGrid1->model()->index(static_cast<int>(i), 1).data().toString(),
                  u8(cards[i].nome));
    }
    const auto lines = Print();
    expectPrintoutShape(lines, std::size(cards));
    for (std::size_t i = 0; i < std::size(cards); ++i) {
        const auto card = cardLines(lines, i);
        ASSERT_EQ(card.size(), 21u);
        EXPECT_EQ(card[1], "Nome: " + cards[i].printedNome + std::string(18, ' ') +
                               "mes de apuracao: " + cards[i].printedMes);
    }
}

// ---- the company name: stored exactly, shown back, heading every printed card ------------------

struct CompanyText {
    const char* name;
    Entry how;
    std::string entered;
    std::string stored;
    std::string printed;
};

void PrintTo(const CompanyText& c, std::ostream* out) {
    *out << c.name;
}

class CompanyName : public BadInput, public ::testing::WithParamInterface<CompanyText> {};

TEST_P(CompanyName, IsStoredExactlyShownBackAndHeadsTheCard) {
    const CompanyText& c = GetParam();
    RawDatabase db = Db();
    db.InsertCard(1, "Ana", "Maio");
    Click(ui().btnAlterar);
    enter(ui().edtnomeemp, u8(c.entered), c.how);
    Click(ui().btnSalvar);
    EXPECT_EQ(fakes.dialogs.TakeTexts(), QStringList{"Informações alteradas com sucesso."});
    EXPECT_EQ(db.Text("SELECT Nome_Empresa FROM Info"), c.stored);
    EXPECT_EQ(db.Int("SELECT count(*) FROM FICHA"), 1);
    Click(ui().btnminfo);
    EXPECT_EQ(ui().edtnomeemp->text().toStdString(), c.stored);

    const auto lines = Print();
    expectPrintoutShape(lines, 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], std::string(46, ' ') + c.printed);
    EXPECT_EQ(lines[1], "Nome: Ana" + std::string(18, ' ') + "mes de apuracao: Maio");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CompanyName,
    ::testing::Values(
        CompanyText{"Quotes", Entry::Typed, "Padaria \"São João\" d'Oeste",
                    "Padaria \"São João\" d'Oeste", "Padaria \"S\xE3o Jo\xE3o\" d'Oeste"},
        CompanyText{"Sql", Entry::Typed, "x'); DELETE FROM FICHA; --", "x'); DELETE FROM FICHA; --",
                    "x'); DELETE FROM FICHA; --"},
        CompanyText{"PastedControlCharacters", Entry::Pasted,
                    "\x1b"
                    "ACME\tLtda.\r\n\0"s,
                    "ACME Ltda.", "ACME Ltda."},
        CompanyText{"OutsideWindows1252", Entry::Typed, "Çay Evi ğış 😀 山", "Çay Evi ğış 😀 山",
                    "\xC7"
                    "ay Evi ??? ? ?"},
        CompanyText{"PastedInvisibleCharacters", Entry::Pasted,
                    "\uFEFF\u202EACME\u202C\u2028Ltda.\u200F", "ACME Ltda.", "ACME Ltda."},
        CompanyText{"SixtyCharactersKept", Entry::Pasted, repeat("Ç", 65), repeat("Ç", 60),
                    repeat("\xC7", 60)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
