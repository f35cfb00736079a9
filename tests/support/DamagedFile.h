#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/RawDatabase.h"

namespace testsupport {

// Damage that reading the cards never meets, and only a look at every page (PRAGMA quick_check)
// finds: the database gets cards and loses most of them again, and the first page of its list
// of free pages is overwritten. Every card left still reads.
inline void damageFreePages(const std::filesystem::path& database) {
    {
        RawDatabase db(database);
        db.Exec("BEGIN");
        for (int i = 1; i <= 300; ++i) {
            db.InsertCard(10000 + i, std::string(40, 'x'), "Dezembro");
        }
        db.Exec("COMMIT");
        db.Exec("DELETE FROM FICHA WHERE CONTROLE > 10000");
    }  // the last connection: the log goes into the file
    std::fstream f(database, std::ios::binary | std::ios::in | std::ios::out);
    unsigned char header[100];
    f.read(reinterpret_cast<char*>(header), sizeof header);
    const std::uint32_t pageSize = header[16] << 8 | header[17];
    const std::uint32_t trunk = static_cast<std::uint32_t>(header[32]) << 24 | header[33] << 16 |
                                header[34] << 8 | header[35];
    std::string garbage(pageSize, '\0');
    for (std::size_t i = 0; i < garbage.size(); ++i) {
        garbage[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    f.seekp(static_cast<std::streamoff>(trunk - 1) * pageSize);
    f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

}  // namespace testsupport
