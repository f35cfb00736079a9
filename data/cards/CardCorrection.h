#pragma once

#include "calc/CardDays.h"
#include "calc/CardRow.h"
#include "data/cards/CardDeletion.h"

namespace data {

// A stored card as its correction is to replace it (CardStore::StoreCorrected): the card as it
// was read when the correction began, which must still be stored so, and what takes its place
// under its number.
struct CorrectedCard {
    ListedCard opened;    // the stored card's number and the fingerprint of its row as read
    calc::CardRow row;    // the corrected FICHA row: the columns the calculation page writes
    calc::CardDays days;  // its year, employee and saved days, kept beside the row
};

}  // namespace data
