#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace timeclock {

// A person's number as the office's register and the time clock's file key employees: a CPF
// or a PIS (PIS/PASEP/NIT), both 11 digits with check digits. Plain functions, no state.

// Whether the 11 ASCII digits pass the CPF's two check digits. False for anything that is not
// exactly 11 digits.
bool cpfCheckDigitsValid(std::string_view digits);

// Whether the 11 ASCII digits pass the PIS's check digit. False for anything that is not
// exactly 11 digits.
bool pisCheckDigitsValid(std::string_view digits);

// The CPF's last check digit ('0' to '9') from its first ten digits. Returns '\0' when the
// text is not exactly 10 digits.
char cpfLastCheckDigit(std::string_view firstTen);

// Whether the 11 digits can key an employee: a CPF's or a PIS's check digits hold, and the
// digits are not all the same (00000000000, 11111111111, ... pass the arithmetic but are no
// one's number). False for anything that is not exactly 11 digits.
bool isValidPersonKey(std::string_view digits);

// An employee's number as a field of the clock's file writes it, made 11 digits.
struct FieldKey {
    std::string digits;  // 11 digits
    // isValidPersonKey(digits); in the 1510 "9" and "8" forms, a CPF's check digits, and in the
    // "8" form also the PIS check digit written in the field.
    bool checkDigitsValid = false;
};

// The 12 positions of a Portaria 671 CPF field: 11 digits and a blank, or "0" and 11 digits.
// Returns nothing when the field is in neither form.
std::optional<FieldKey> keyFrom671Field(std::string_view field);

// The 12 positions of the Portaria 1510 PIS field: "0" and a PIS (a CPF written there is
// accepted too), "9" and a CPF, or "8", the CPF's first ten digits and a PIS check digit over
// them (the CPF's last digit is then worked out from its first ten). Returns nothing when the
// field is in none of these forms.
std::optional<FieldKey> keyFrom1510Field(std::string_view field);

// A CPF or PIS as the operator types it, for the register: digits with or without the usual
// dots, dash, slash and blanks.
struct TypedPersonId {
    std::string digits;  // the 11 digits, punctuation dropped; empty when refused
    bool isCpf = false;  // the CPF's check digits hold
    bool isPis = false;  // the PIS's check digit holds
    std::string reason;  // empty when accepted, else why not, one Portuguese sentence
    bool ok() const { return reason.empty(); }
};

// Checks a typed CPF or PIS. Never throws beyond std::bad_alloc; a refusal is in `reason`.
TypedPersonId checkTypedPersonId(std::string_view typed);

}  // namespace timeclock
