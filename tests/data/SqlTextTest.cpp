#include <gtest/gtest.h>

#include "data/sqlite/SqlText.h"

using data::FieldKind;

namespace {

TEST(SqlText, DeclaredTypesGiveKindAndSize) {
    const struct {
        const char* declared;
        FieldKind kind;
        int size;
    } cases[] = {
        {"VARCHAR(40)", FieldKind::Text, 40},
        {"varchar ( 15 )", FieldKind::Text, 15},
        {"CHAR(1)", FieldKind::Text, 1},
        {"TEXT", FieldKind::Text, 0},
        {"VARCHAR", FieldKind::Text, 0},
        {"VARCHAR(x)", FieldKind::Text, 0},
        {"SMALLINT", FieldKind::SmallInt, 0},
        {"INTEGER", FieldKind::Integer, 0},
        {"int", FieldKind::Integer, 0},
        {"TIME", FieldKind::Time, 0},
        {"", FieldKind::Text, 0},
    };
    // A size comes only from a number in parentheses: "varchar ( 15 )" gives 15 despite its spaces
    // and small letters, while VARCHAR(x) gives 0 and no error. A column declared without a type
    // counts as text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declared);
        const auto def = data::fieldDefFromDeclaredType(c.declared);
        EXPECT_EQ(def.kind, c.kind);
        EXPECT_EQ(def.size, c.size);
    }
}

TEST(SqlText, OnlyTheRowsOfOneTableAreReadRowByRow) {
    const struct {
        const char* sql;
        const char* table;  // nullptr: not the rows of one table
        const char* rest;
    } cases[] = {
        {"Select * from FICHA\norder by Controle", "FICHA", "order by Controle"},
        {"  SELECT *\tFROM \"Info\"  ", "Info", ""},
        {"select * from [Ficha] where NOME = :nome", "Ficha", "where NOME = :nome"},
        {"select * from Ficha limit 3", "Ficha", "limit 3"},
        {"Select Max(Controle) from Ficha", nullptr, ""},
        {"select NOME from Ficha", nullptr, ""},
        {"select * from Ficha f", nullptr, ""},
        {"select * from Ficha, Info", nullptr, ""},
        {"select * from Ficha join Info", nullptr, ""},
        {"select * from Ficha group by NOME", nullptr, ""},
        {"delete from Ficha", nullptr, ""},
        {"select * from \"where\"", "where", ""},
    };
    // After the table name only certain clauses may follow: where, order by and limit pass, while
    // an alias, a comma, a join or a group by does not. Quotes and brackets are taken off the
    // name, so a table called "where" is not mistaken for the clause.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto select = data::parseSelectStar(c.sql);
        ASSERT_EQ(select.has_value(), c.table != nullptr);
        if (select) {
            EXPECT_EQ(select->table, c.table);
            EXPECT_EQ(select->rest, c.rest);
        }
    }
}

TEST(SqlText, RowidOrderIsRecognised) {
    EXPECT_TRUE(data::ordersByRowid("order by Controle", "CONTROLE"));
    EXPECT_TRUE(data::ordersByRowid("ORDER BY controle ASC", "CONTROLE"));
    // The name rowid needs no key column, so it is recognised even when the second argument is
    // empty; Controle is not.
    EXPECT_TRUE(data::ordersByRowid("order by rowid", ""));
    EXPECT_FALSE(data::ordersByRowid("order by Controle desc", "CONTROLE"));
    EXPECT_FALSE(data::ordersByRowid("order by NOME", "CONTROLE"));
    EXPECT_FALSE(data::ordersByRowid("order by Controle", ""));
    // The text must be the ordering alone; a condition before it gives false although the order is
    // the same.
    EXPECT_FALSE(data::ordersByRowid("where CONTROLE > 3 order by Controle", "CONTROLE"));
    EXPECT_FALSE(data::ordersByRowid("", "CONTROLE"));
}

TEST(SqlText, AggregateColumnsAreNamedFunctionOfArgument) {
    EXPECT_EQ(data::resultColumnName("Max(Controle)"), "MAX OF Controle");
    EXPECT_EQ(data::resultColumnName("count(*)"), "COUNT OF *");
    EXPECT_EQ(data::resultColumnName("min( NOME )"), "MIN OF NOME");
    EXPECT_EQ(data::resultColumnName("NOME"), "NOME");
    // Only a single call of a named function is renamed: "(1)" has no name before its parenthesis,
    // and "a + b(c)" has more than a name there, so both stay as they are.
    EXPECT_EQ(data::resultColumnName("(1)"), "(1)");
    EXPECT_EQ(data::resultColumnName("a + b(c)"), "a + b(c)");
    EXPECT_EQ(data::firstTableName("Select Max(Controle) from Ficha"), "Ficha");
}

}  // namespace
