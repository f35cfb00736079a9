#include "data/Rows.h"

#include "data/sqlite/SqlText.h"

namespace data {

FieldSet::FieldSet(std::vector<FieldDef> fields) : defs(std::move(fields)) {
    for (std::size_t i = 0; i < defs.size(); ++i) {
        byName.emplace(lowerAscii(defs[i].name), static_cast<int>(i));
    }
}

}  // namespace data
