// dalvek-criar-tabelas PASTA: creates the database of a data folder with the empty tables
// FICHA and Info. An existing database is never touched.
#include <cstdio>
#include <exception>

#include "data/EngineError.h"
#include "data/Schema.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "uso: %s PASTA_DE_DADOS\n",
                     argc > 0 ? argv[0] : "dalvek-criar-tabelas");
        return 2;
    }
    try {
        const auto file = data::createDatabase(argv[1]);
        std::printf("Tabelas FICHA e Info criadas em %s\n", file.c_str());
        return 0;
    } catch (const data::EngineError& e) {
        std::fprintf(stderr, "dalvek-criar-tabelas: nada foi criado: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dalvek-criar-tabelas: nada foi criado: %s\n", e.what());
        return 1;
    }
}
