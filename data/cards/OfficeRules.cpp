#include "data/cards/OfficeRules.h"

#include <string_view>

#include "base/Utf8.h"
#include "data/Database.h"
#include "data/EngineError.h"
#include "data/Query.h"
#include "data/Session.h"

namespace data {

namespace {

// Both tables in one result: the options (part 0), then the holidays (part 1) by their number.
constexpr const char* kReadSql =
    "SELECT 0 AS PARTE, 0 AS CODIGO, NOME, VALOR, 0 AS DIA, 0 AS MES, 0 AS ANO, "
    "'' AS DESCRICAO FROM REGRA\n"
    "UNION ALL\n"
    "SELECT 1, CODIGO, '', '', DIA, MES, ANO, DESCRICAO FROM FERIADO\n"
    "ORDER BY 1, 2";

// Each row written over the one of its key, never deleted and inserted again: two computers
// saving at once then take turns on the rows' locks, the last save standing whole, instead of
// the second one failing on a key the first one inserted meanwhile. A row of an option this
// version does not know (a newer version's) stays.
constexpr const char* kWriteOption =
    "INSERT INTO REGRA (NOME, VALOR) VALUES (:nome, :valor)\n"
    "ON CONFLICT (NOME) DO UPDATE SET VALOR = excluded.VALOR";
constexpr const char* kWriteHoliday =
    "INSERT INTO FERIADO (CODIGO, DIA, MES, ANO, DESCRICAO)\n"
    "VALUES (:codigo, :dia, :mes, :ano, :descricao)\n"
    "ON CONFLICT (CODIGO) DO UPDATE SET DIA = excluded.DIA, MES = excluded.MES,\n"
    "ANO = excluded.ANO, DESCRICAO = excluded.DESCRICAO";
constexpr const char* kDeleteHolidaysAfter = "DELETE FROM FERIADO WHERE CODIGO > :quantos";

// One statement of a save, owning what its QueryText refers to.
struct Written {
    Written(std::string queryName, std::string text)
        : name(std::move(queryName)), sql(std::move(text)) {}
    std::string name;
    std::string sql;
    std::vector<Param> params;

    Param& Add(const char* param, FieldKind kind) { return params.emplace_back(param, kind); }
    QueryText Text() const { return {name, sql, params}; }
};

// The pairs of rules::optionsText, "name=value;name=value".
std::vector<std::pair<std::string, std::string>> optionPairs(const rules::Options& options) {
    std::vector<std::pair<std::string, std::string>> pairs;
    const std::string whole = rules::optionsText(options);
    std::string_view text = whole;
    while (!text.empty()) {
        const std::size_t end = text.find(';');
        const std::string_view pair = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::size_t eq = pair.find('=');
        pairs.emplace_back(std::string(pair.substr(0, eq)), std::string(pair.substr(eq + 1)));
    }
    return pairs;
}

}  // namespace

OfficeRules readOfficeRules(Session& session, const std::string& alias) {
    Query rows("qryRegras", alias, kReadSql, false, session);
    rows.Open();
    OfficeRules rules;
    std::string optionsText;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        if (rows.FieldAt(0).AsInteger() == 0) {
            const std::string name = rows.FieldAt(2).AsString();
            const std::string value = rows.FieldAt(3).AsString();
            // A text of another program's with separators in it could stand for other options.
            if (name.find_first_of(";=") != std::string::npos ||
                value.find(';') != std::string::npos) {
                continue;
            }
            optionsText += (optionsText.empty() ? "" : ";") + name + "=" + value;
            continue;
        }
        rules::OfficeHoliday holiday;
        holiday.day = rows.FieldAt(4).AsInteger();
        holiday.month = rows.FieldAt(5).AsInteger();
        holiday.year = rows.FieldAt(6).AsIntegerOrNull();
        holiday.description = rows.FieldAt(7).AsString();
        rules.holidays.push_back(std::move(holiday));
    }
    rules.options = rules::optionsFromText(optionsText);
    return rules;
}

void saveOfficeRules(Session& session, const std::string& alias, const OfficeRules& rules) {
    std::vector<rules::OfficeHoliday> kept;
    for (const rules::OfficeHoliday& holiday : rules.holidays) {
        rules::OfficeHoliday& h = kept.emplace_back(holiday);
        h.description = std::string(base::utf8Prefix(h.description, kHolidayDescriptionSize));
    }
    // A date of one year cannot join a list that has its day and month for every year, but the
    // reverse is allowed: the list is sound when each date can join the others in the order that
    // takes the dates of one year first.
    std::vector<rules::OfficeHoliday> checked;
    for (const bool everyYear : {false, true}) {
        for (const rules::OfficeHoliday& h : kept) {
            if (h.year.has_value() == everyYear) {
                continue;
            }
            if (const auto problem = rules::officeHolidayProblem(h, checked)) {
                throw EngineError(*problem, 0, EngineError::Cause::Worded);
            }
            checked.push_back(h);
        }
    }

    std::vector<Written> writes;
    for (const auto& [name, value] : optionPairs(rules.options)) {
        Written& w = writes.emplace_back("qryRegraGravar", kWriteOption);
        w.Add("nome", FieldKind::Text).SetAsString(name);
        w.Add("valor", FieldKind::Text).SetAsString(value);
    }
    int codigo = 0;
    for (const rules::OfficeHoliday& h : kept) {
        Written& w = writes.emplace_back("qryFeriadoGravar", kWriteHoliday);
        w.Add("codigo", FieldKind::Integer).SetAsInteger(++codigo);
        w.Add("dia", FieldKind::SmallInt).SetAsInteger(h.day);
        w.Add("mes", FieldKind::SmallInt).SetAsInteger(h.month);
        Param& ano = w.Add("ano", FieldKind::SmallInt);
        if (h.year) {
            ano.SetAsInteger(*h.year);
        } else {
            ano.SetAsString("");
        }
        w.Add("descricao", FieldKind::Text).SetAsString(h.description);
    }
    Written& rest = writes.emplace_back("qryFeriadosApagar", kDeleteHolidaysAfter);
    rest.Add("quantos", FieldKind::Integer).SetAsInteger(codigo);

    std::vector<QueryText> texts;
    texts.reserve(writes.size());
    for (const Written& w : writes) {
        texts.push_back(w.Text());
    }
    session.Connect(alias)->ExecuteAll(texts);
}

}  // namespace data
