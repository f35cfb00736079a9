#pragma once

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/TimeValue.h"
#include "calc/CardRow.h"
#include "print/PrintCards.h"
#include "print/RawCardWriter.h"

// The cards of the golden printouts in golden/ (see golden/README.md).
namespace testcards {

inline const std::string kEmpresa = "Padaria Pão de Açúcar Ltda";

inline calc::TimeValue hm(int h, int m) {
    return calc::TimeValue::FromHMS(h, m);
}

// A finalized card: every day holds its number; night and extra hours on days of both sides of
// the page and on day 31; a worked total longer than the usual eight characters.
inline calc::CardRow finalizada() {
    calc::CardRow row;
    row.NOME = "José Antônio Conceição";
    row.MES = "Março";
    for (int k = 1; k <= 31; ++k) {
        row.DIA[k - 1] = k;
    }
    row.H_NOTURNA[2 - 1] = hm(1, 30);
    row.H_NOTURNA[9 - 1] = hm(0, 45);
    row.H_NOTURNA[10 - 1] = hm(7, 0);
    row.H_NOTURNA[16 - 1] = hm(2, 15);
    row.H_NOTURNA[30 - 1] = hm(5, 0);
    row.H_NOTURNA[31 - 1] = hm(3, 20);
    row.H_EXTRA[2 - 1] = hm(2, 0);
    row.H_EXTRA[15 - 1] = hm(1, 10);
    row.H_EXTRA[17 - 1] = hm(0, 50);
    row.H_EXTRA[29 - 1] = hm(3, 5);
    row.H_EXTRA[31 - 1] = hm(1, 0);
    row.T_HNOTURNA = "19:50:00";
    row.T_EXTRA = "08:05:00";
    row.T_HDIURNA = "152:40:00";
    row.H_MENOR = "00:00:00";
    return row;
}

// A card whose every column is empty.
inline calc::CardRow vazia() {
    return {};
}

// A finalized card of an employee with a 40-character accented name and no hours.
inline calc::CardRow nomeLongo() {
    calc::CardRow row;
    row.NOME = "JOSÉ ANTÔNIO CONCEIÇÃO DE ARAÚJO MACHADO";
    row.MES = "Dezembro";
    for (int k = 1; k <= 31; ++k) {
        row.DIA[k - 1] = k;
    }
    row.T_HNOTURNA = row.T_EXTRA = row.T_HDIURNA = row.H_MENOR = "00:00:00";
    return row;
}

// The cards of quatro-fichas.txt, in order.
inline std::vector<calc::CardRow> quatroFichas() {
    return {finalizada(), vazia(), nomeLongo(), finalizada()};
}

inline std::string readGolden(const std::string& name) {
    const std::string path = std::string(DALVEK_GOLDEN_DIR) + "/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("missing golden file " + path);
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of printer bytes, split at CR LF, without their ends; a trailing piece that is not
// ended by CR LF is kept as the last element.
inline std::vector<std::string> printedLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
         at = bytes.find("\r\n", start)) {
        lines.push_back(bytes.substr(start, at - start));
        start = at + 2;
    }
    if (start < bytes.size()) {
        lines.push_back(bytes.substr(start));
    }
    return lines;
}

// The writers of a printout where only raw destinations are met (no Qt for PDF pages): every
// destination gets the dot-matrix bytes.
inline std::unique_ptr<print::CardWriter> rawWriter(print::DocumentKind, print::ByteSink sink,
                                                    const std::optional<std::string>& nomeEmpresa) {
    return std::make_unique<print::RawCardWriter>(std::move(sink), nomeEmpresa);
}

}  // namespace testcards
