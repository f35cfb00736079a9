/*
 * Puts card rows and a company name straight into the SQLite tables, and builds the bytes a
 * printout of such cards should have. Storing goes through prepared statements on the raw handle,
 * and a failed insert is thrown as a runtime_error with SQLite's own text. The expected bytes come
 * from the card layout function and need no database.
 */
#include "tests/ui/StoredCards.h"

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>

#include "TestCards.h"
#include "print/CardLayout.h"

namespace testsupport {
namespace {

// Whole seconds become HH:MM:SS, so 27330 gives 07:35:30.
std::string timeText(const calc::TimeValue& t) {
    char text[16];
    const auto s = t.Seconds();
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(s / 3600),
                  static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
    return text;
}

}  // namespace

void storeCard(RawDatabase& db, int controle, const calc::CardRow& row) {
    std::string columns = "CONTROLE, NOME, MES, T_HNOTURNA, T_EXTRA, T_HDIURNA, H_MENOR";
    // The values are bound by position further down, so the days, night hours and extra hours must
    // follow in this same order there.
    for (const char* prefix : {"DIA", "H_NOTURNA", "H_EXTRA"}) {
        for (int k = 1; k <= calc::CardRow::kDays; ++k) {
            columns += std::string(", ") + prefix + std::to_string(k);
        }
    }
    // Seven single columns and three for each day; this must match the list of names above. The
    // first mark is already written, so the loop starts at 1.
    const int count = 7 + 3 * calc::CardRow::kDays;
    std::string marks = "?";
    for (int i = 1; i < count; ++i) {
        marks += ", ?";
    }
    const std::string sql = "INSERT INTO FICHA (" + columns + ") VALUES (" + marks + ")";
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db.Handle(), sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db.Handle()));
    }
    int at = 0;
    // The position advances for an empty value too, which stays unbound and is stored as NULL.
    // SQLite must copy the text, because the time strings are temporaries.
    auto text = [&](const std::optional<std::string>& v) {
        ++at;
        if (v) {
            sqlite3_bind_text(s, at, v->c_str(), -1, SQLITE_TRANSIENT);
        }
    };
    sqlite3_bind_int(s, ++at, controle);
    for (const auto* v : {&row.NOME, &row.MES, &row.T_HNOTURNA, &row.T_EXTRA, &row.T_HDIURNA,
                          &row.H_MENOR}) {
        text(*v);
    }
    for (const auto& day : row.DIA) {
        ++at;
        if (day) {
            sqlite3_bind_int(s, at, *day);
        }
    }
    for (const auto* times : {&row.H_NOTURNA, &row.H_EXTRA}) {
        for (const auto& t : *times) {
            text(t ? std::optional<std::string>(timeText(*t)) : std::nullopt);
        }
    }
    const int rc = sqlite3_step(s);
    // Finalized before the result is judged, so the throw does not leak the statement.
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) {
        throw std::runtime_error(sqlite3_errmsg(db.Handle()));
    }
}

void storeCards(RawDatabase& db, const std::vector<calc::CardRow>& rows) {
    // One transaction spares a commit for each card. CONTROLE is the position counted from 1.
    db.Exec("BEGIN");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        storeCard(db, static_cast<int>(i) + 1, rows[i]);
    }
    db.Exec("COMMIT");
}

void storeCompany(RawDatabase& db, const std::string& name) {
    // Clearing the table first leaves the given name as its only row.
    db.Exec("DELETE FROM Info");
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db.Handle(), "INSERT INTO Info (Nome_Empresa) VALUES (?)", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(s);
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) {
        throw std::runtime_error(sqlite3_errmsg(db.Handle()));
    }
}

std::vector<calc::CardRow> numberedCards(int count, const std::string& prefix) {
    std::vector<calc::CardRow> cards;
    for (int i = 1; i <= count; ++i) {
        auto card = testcards::finalizada();
        card.NOME = prefix + " " + std::to_string(i);
        cards.push_back(card);
    }
    return cards;
}

std::string printedOneByOne(const std::vector<calc::CardRow>& rows,
                            const std::optional<std::string>& nomeEmpresa) {
    std::string bytes;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        bytes += print::cardLayout(rows[i], nomeEmpresa);
        // Three blank line ends follow every third card, even when it is the last: four cards get
        // one gap, six get two.
        if ((i + 1) % 3 == 0) {
            bytes += "\r\n\r\n\r\n";
        }
    }
    return bytes;
}

}  // namespace testsupport
