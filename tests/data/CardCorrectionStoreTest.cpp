// A stored card's correction, on both engines: read as the list showed it, it takes the card's
// place under its number, row and days in one transaction, while the card as it was goes among
// the deleted cards, whole, to be brought back; a card another copy deleted or changed meanwhile
// is neither read nor replaced; a failure within the correction leaves the card as it was; two
// copies correcting one card at once store one correction; the draft of a correction is known
// stored only under the number it corrects.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "calc/CardSums.h"
#include "calc/DayCalculation.h"
#include "calc/TimeText.h"
#include "data/EngineError.h"
#include "data/Query.h"
#include "data/Session.h"
#include "data/StandardQueries.h"
#include "data/cards/CardStore.h"
#include "tests/support/pg/EngineFolder.h"

using calc::CardDays;
using data::ListedCard;
using testsupport::Engine;
using namespace std::chrono;

namespace {

const local_seconds kNow = local_days{year{2026} / December / 22} + hours{8} + minutes{30};

// A day as the operator types it.
struct Typed {
    int dia;
    const char* diaria;
    const char* e1p;
    const char* s1p;
    const char* e2p;
    const char* s2p;
};

calc::TimeValue t(const char* text) {
    return *calc::parseTimeText(text);
}

// A card typed from scratch with these days: the working state of its saves and its row, as
// finalizing writes them.
struct Typing {
    calc::CalcState state;
    calc::CardRow row;
};

Typing typeCard(const std::string& nome, const std::string& mes, const std::vector<Typed>& days) {
    Typing typed;
    calc::CalcState& s = typed.state;
    for (const Typed& d : days) {
        s.dia = static_cast<std::uint8_t>(d.dia);
        calc::CalculateDay(s, t(d.diaria), t(d.e1p), t(d.s1p), t(d.e2p), t(d.s2p),
                           [] { return true; });
        calc::saveDayIntoArrays(s);
        typed.row.H_EXTRA[d.dia - 1] = s.hextra;
        typed.row.H_NOTURNA[d.dia - 1] = s.hnoturna;
    }
    calc::sumCardTotals(s);
    const calc::CardTotalTexts totals = calc::cardTotalTexts(s);
    typed.row.NOME = nome;
    typed.row.MES = mes;
    for (int d = 1; d <= 31; ++d) {
        typed.row.DIA[d - 1] = d;
    }
    typed.row.T_EXTRA = totals.extra;
    typed.row.T_HNOTURNA = totals.noturna;
    typed.row.T_HDIURNA = totals.trab;
    typed.row.H_MENOR = totals.menor;
    return typed;
}

CardDays daysOf(const calc::CalcState& s, std::optional<int> year = 2026) {
    return CardDays{year, "", s.savedDays};
}

const std::vector<Typed> kWeek = {
    {1, "08:00", "08:00", "12:00", "13:00", "17:00"},
    {2, "08:00", "08:00", "12:00", "13:00", "18:30"},
    {3, "08:00", "07:45", "11:30", "12:30", "16:50"},
};
// The week with its second day typed again and a fifth day added.
const std::vector<Typed> kCorrectedWeek = {
    {1, "08:00", "08:00", "12:00", "13:00", "17:00"},
    {2, "08:00", "22:00", "02:00", "03:00", "07:30"},
    {3, "08:00", "07:45", "11:30", "12:30", "16:50"},
    {5, "06:00", "06:00", "10:00", "10:30", "12:30"},
};

class CardCorrection : public ::testing::TestWithParam<Engine> {
  protected:
    // A card stored as the page stores one, through the live card query.
    void StoreTyped(std::int64_t controle, const Typing& typed, const CardDays& days) {
        card.Close();
        card.Open();
        card.Insert();
        card.FieldByName("CONTROLE").SetAsInteger(controle);
        card.FieldByName("NOME").SetAsString(*typed.row.NOME);
        card.FieldByName("MES").SetAsString(*typed.row.MES);
        for (int d = 1; d <= 31; ++d) {
            const std::string n = std::to_string(d);
            card.FieldByName("DIA" + n).SetAsInteger(d);
            if (typed.row.H_EXTRA[d - 1]) {
                card.FieldByName("H_EXTRA" + n).SetAsTime(*typed.row.H_EXTRA[d - 1]);
                card.FieldByName("H_NOTURNA" + n).SetAsTime(*typed.row.H_NOTURNA[d - 1]);
            }
        }
        card.FieldByName("T_EXTRA").SetAsString(*typed.row.T_EXTRA);
        card.FieldByName("T_HNOTURNA").SetAsString(*typed.row.T_HNOTURNA);
        card.FieldByName("T_HDIURNA").SetAsString(*typed.row.T_HDIURNA);
        card.FieldByName("H_MENOR").SetAsString(*typed.row.H_MENOR);
        store->StoreFinalized(card, days);
    }

    ListedCard Listed(std::int64_t n) {
        list.Close();
        store->ListAboutToBeRead();
        list.Open();
        for (int row = 0; row < list.RecordCount(); ++row) {
            const ListedCard c = data::listedCardAt(list, row);
            if (c.controle == n) {
                return c;
            }
        }
        ADD_FAILURE() << "card " << n << " is not listed";
        return {};
    }

    std::int64_t Count(const std::string& table) {
        return other->Int("SELECT count(*) FROM " + table).value_or(-1);
    }
    // Every row stored with a card, as another program reads them.
    std::string Whole(std::int64_t n) {
        const std::string k = std::to_string(n);
        const auto text0 = [&](const std::string& table, const std::string& select) {
            return other->Int("SELECT count(*) FROM " + table + " WHERE CONTROLE = " + k) == 0
                       ? "no " + table
                       : other
                             ->Text("SELECT " + select + " FROM " + table +
                                    " WHERE CONTROLE = " + k)
                             .value_or("null");
        };
        std::string text = text0("FICHA",
                                 "NOME || '|' || MES || '|' || coalesce(T_HDIURNA, '-') || '|' || "
                                 "coalesce(T_EXTRA, '-') || '|' || coalesce(T_HNOTURNA, '-')");
        text += "|" + text0("CARTAO", "NOME || '|' || MES");
        for (const std::int64_t dia :
             other->Ints("SELECT DIA FROM CARTAO_DIA WHERE CONTROLE = " + k + " ORDER BY DIA")) {
            text += "|" + std::to_string(dia) + " " +
                    other
                        ->Text(
                            "SELECT CAST(E1P AS TEXT) || CAST(S2P AS TEXT) || CAST(HTRAB AS TEXT) "
                            "FROM CARTAO_DIA WHERE CONTROLE = " +
                            k + " AND DIA = " + std::to_string(dia))
                        .value_or("");
        }
        return text;
    }

    testsupport::EngineFolder engine{GetParam()};
    std::unique_ptr<testsupport::StoredTables> other = engine.OpenTables();
    data::Query card{"qryFicha", data::kAliasHoras, "Select * from FICHA\norder by Controle", true,
                     engine.Session()};
    data::Query list{"qryFicha2", data::kAliasHoras, "Select * from Ficha\norder by Controle",
                     false, engine.Session()};
    std::unique_ptr<data::CardStore> store =
        data::openCardStore(engine.Session(), data::kAliasHoras, 30);
};

// The corrected card is the card typed from scratch with its days, under the number it had; the
// card as it was is among the deleted, "corrigido", and comes back under the next free number
// with its year and days.
TEST_P(CardCorrection, TakesTheCardsPlaceAndKeepsTheCardAsItWas) {
    const Typing before = typeCard("Carla", "Maio", kWeek);
    StoreTyped(1, before, daysOf(before.state));
    StoreTyped(2, typeCard("Outro", "Maio", kWeek), daysOf(before.state));
    const std::string wholeBefore = Whole(1);

    const ListedCard listed = Listed(1);
    const std::optional<data::StoredCard> opened = store->CardAsListed(listed);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->controle, 1);
    EXPECT_EQ(opened->row, before.row);
    EXPECT_EQ(opened->days, daysOf(before.state));

    const Typing after = typeCard("Carla Souza", "Junho", kCorrectedWeek);
    ASSERT_TRUE(store->StoreCorrected({listed, after.row, daysOf(after.state)}, kNow));

    EXPECT_EQ(other->Ints("SELECT CONTROLE FROM FICHA ORDER BY 1"),
              (std::vector<std::int64_t>{1, 2}));
    const std::optional<data::StoredCard> stored = store->OpenReader()->Card(1);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->row, after.row);
    EXPECT_EQ(stored->days, daysOf(after.state));
    EXPECT_EQ(other->Text("SELECT NOME FROM CARTAO WHERE CONTROLE = 1"), "Carla Souza");
    EXPECT_EQ(other->Ints("SELECT DIA FROM CARTAO_DIA WHERE CONTROLE = 1 ORDER BY DIA"),
              (std::vector<std::int64_t>{1, 2, 3, 5}));
    // A card typed from scratch with the same days stores the same row, the same days.
    StoreTyped(3, typeCard("Carla Souza", "Junho", kCorrectedWeek), daysOf(after.state));
    EXPECT_EQ(Whole(3), Whole(1));

    const std::vector<data::DeletedBatch> batches = store->DeletedBatches(kNow, 90);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].motivo, "corrigido");
    EXPECT_EQ(batches[0].cards, 1);
    EXPECT_EQ(store->DeletedCardsOf(batches[0].lote, 0, 10),
              (std::vector<data::DeletedCard>{{batches[0].lote, 1, "Carla", "Maio"}}));
    EXPECT_EQ(Count("CARTAO_DIA_EXCLUIDO"), 3);

    const data::BringBackResult back =
        store->BringBack({{batches[0].lote, batches[0].excluidaEm, true, {}}});
    EXPECT_EQ(back.brought, 1);
    ASSERT_EQ(back.told.size(), 1u);
    EXPECT_EQ(back.told[0].to, 4);
    EXPECT_EQ(Whole(4), wholeBefore);
    EXPECT_EQ(store->StoredDays(4), daysOf(before.state));
}

// A card deleted, changed, or deleted and its number given to another card, by another copy
// since it was read: it is not read for a correction, and its correction writes nothing.
TEST_P(CardCorrection, ACardChangedOrDeletedMeanwhileIsNeitherReadNorReplaced) {
    const Typing before = typeCard("Carla", "Maio", kWeek);
    const Typing after = typeCard("Carla", "Maio", kCorrectedWeek);
    const struct {
        const char* name;
        const char* otherCopy;
        bool storedAgain;
    } cases[] = {
        {"deleted", "DELETE FROM FICHA WHERE CONTROLE = 1", false},
        {"corrected", "UPDATE FICHA SET T_EXTRA = '09:00:00' WHERE CONTROLE = 1", false},
        {"another card under its number", "DELETE FROM FICHA WHERE CONTROLE = 1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        other->Exec("DELETE FROM FICHA");
        other->Exec("DELETE FROM CARTAO_DIA");
        other->Exec("DELETE FROM CARTAO");
        StoreTyped(1, before, daysOf(before.state));
        const ListedCard listed = Listed(1);
        other->Exec(c.otherCopy);
        if (c.storedAgain) {
            other->InsertCard(1, "Outra", "Maio");
        }
        const std::string wholeThen = Whole(1);
        EXPECT_EQ(store->CardAsListed(listed), std::nullopt);
        EXPECT_FALSE(store->StoreCorrected({listed, after.row, daysOf(after.state)}, kNow));
        EXPECT_EQ(Whole(1), wholeThen);
        EXPECT_EQ(Count("EXCLUSAO"), 0);
        EXPECT_EQ(Count("FICHA_EXCLUIDA"), 0);
    }
}

// A failure within the correction's transaction, after the corrected card was written, and days
// that cannot be kept: the card stays as it was, and nothing is kept among the deleted.
TEST_P(CardCorrection, AFailureLeavesTheCardAsItWas) {
    const Typing before = typeCard("Carla", "Maio", kWeek);
    StoreTyped(1, before, daysOf(before.state));
    const std::string wholeBefore = Whole(1);
    const ListedCard listed = Listed(1);
    const Typing after = typeCard("Carla", "Maio", kCorrectedWeek);

    store->AfterCorrectedCard = [] { throw data::EngineError("a disco cheio"); };
    EXPECT_THROW(store->StoreCorrected({listed, after.row, daysOf(after.state)}, kNow),
                 data::EngineError);
    store->AfterCorrectedCard = nullptr;
    EXPECT_EQ(Whole(1), wholeBefore);
    EXPECT_EQ(Count("EXCLUSAO"), 0);

    CardDays twice = daysOf(after.state);
    twice.days.push_back(twice.days.back());
    try {
        store->StoreCorrected({listed, after.row, twice}, kNow);
        FAIL() << "a day kept twice";
    } catch (const data::EngineError& e) {
        EXPECT_EQ(e.GetCause(), data::EngineError::Cause::Worded) << e.what();
        EXPECT_NE(std::string(e.what()).find("Os dias do cartão não podem ser gravados"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(Whole(1), wholeBefore);
    EXPECT_EQ(Count("EXCLUSAO"), 0);

    // The card as it was is still the one listed: its correction goes through now.
    EXPECT_TRUE(store->StoreCorrected({listed, after.row, daysOf(after.state)}, kNow));
    EXPECT_EQ(store->StoredDays(1), daysOf(after.state));
}

// Two copies that opened the same card correct it at once: one correction is stored, the other
// is refused; the card as it was is kept once.
TEST_P(CardCorrection, TwoCopiesCorrectingOneCardStoreOneCorrection) {
    constexpr int kRounds = 8;
    int stored = 0, refused = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const std::int64_t n = round + 1;
        const Typing before = typeCard("Cartão " + std::to_string(n), "Maio", kWeek);
        StoreTyped(n, before, daysOf(before.state));
        const ListedCard listed = Listed(n);
        std::atomic<int> ok{0}, no{0}, failed{0};
        const auto copy = [&](const std::string& nome) {
            data::Session session(engine.Folder().AliasFile());
            const auto cards = data::openCardStore(session, data::kAliasHoras, 30);
            const Typing after = typeCard(nome, "Maio", kCorrectedWeek);
            try {
                (cards->StoreCorrected({listed, after.row, daysOf(after.state)}, kNow) ? ok : no) +=
                    1;
            } catch (const data::EngineError&) {
                ++failed;  // the other copy held the lock past the wait
            }
        };
        std::thread a(copy, "A " + std::to_string(n));
        std::thread b(copy, "B " + std::to_string(n));
        a.join();
        b.join();
        EXPECT_EQ(ok, 1) << no << " refused, " << failed << " failed";
        EXPECT_EQ(ok + no + failed, 2);
        stored += ok;
        refused += no;
        const std::string nome =
            *other->Text("SELECT NOME FROM FICHA WHERE CONTROLE = " + std::to_string(n));
        EXPECT_TRUE(nome == "A " + std::to_string(n) || nome == "B " + std::to_string(n)) << nome;
        EXPECT_EQ(other->Text("SELECT NOME FROM CARTAO WHERE CONTROLE = " + std::to_string(n)),
                  nome);
    }
    EXPECT_EQ(Count("FICHA"), kRounds);
    EXPECT_EQ(Count("FICHA_EXCLUIDA"), stored);
    EXPECT_EQ(Count("CARTAO_DIA"), 4 * kRounds);
    EXPECT_EQ(Count("CARTAO_DIA_EXCLUIDO"), 3 * stored);
    RecordProperty("figures",
                   std::to_string(stored) + " stored, " + std::to_string(refused) + " refused");
}

// The draft of a correction describes a card under the number it corrects, never under a
// later one (where a new card's draft may find its card, renumbered at its finalize).
TEST_P(CardCorrection, ACorrectionsDraftIsStoredOnlyUnderTheNumberItCorrects) {
    const Typing typed = typeCard("Carla", "Maio", kWeek);
    StoreTyped(3, typed, daysOf(typed.state));
    calc::CardDraft draft;
    draft.controle = 2;
    draft.nome = "Carla";
    draft.mes = "Maio";
    for (const Typed& d : kWeek) {
        draft.days.push_back(
            {d.dia, *typed.row.H_EXTRA[d.dia - 1], *typed.row.H_NOTURNA[d.dia - 1]});
    }
    EXPECT_TRUE(store->HoldsDraftsCard(draft));  // a new card renumbered from 2 to 3
    draft.correction = calc::DraftCorrection{2, 0, 2026, ""};
    EXPECT_FALSE(store->HoldsDraftsCard(draft));
    draft.controle = draft.correction->controle = 3;
    EXPECT_TRUE(store->HoldsDraftsCard(draft));
    draft.days.pop_back();
    EXPECT_FALSE(store->HoldsDraftsCard(draft));
}

INSTANTIATE_TEST_SUITE_P(BothEngines, CardCorrection,
                         ::testing::Values(Engine::Sqlite, Engine::Server),
                         [](const auto& info) { return testsupport::engineName(info.param); });

}  // namespace
