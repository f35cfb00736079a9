/*
 * Tests CPF and PIS numbers by their modulo 11 check digits and turns clock fields or typed text
 * into 11-digit keys. The two field readers return nothing only when the layout is wrong; a number
 * whose check digits fail still comes back, marked by its flag. checkTypedPersonId refuses such a
 * number and gives a reason. The digit helpers index their text without testing it, so callers
 * check length and digits first.
 */
#include "timeclock/PersonId.h"

#include <algorithm>

namespace timeclock {

namespace {

bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int digit(char c) {
    return c - '0';
}

// The CPF's check digit over the leading `count` digits, weights count+1 down to 2.
int cpfDigitOver(std::string_view digits, int count) {
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += digit(digits[static_cast<std::size_t>(i)]) * (count + 1 - i);
    }
    const int rest = sum % 11;
    // A rest of 0 or 1 would give 11 or 10, which is not one digit, so it becomes 0. For 123456789
    // the sum is 210, rest 1, digit 0; over 1234567890 it is 255, rest 2, digit 9.
    return rest < 2 ? 0 : 11 - rest;
}

// The PIS's check digit over its first ten digits, weights 3 2 9 8 7 6 5 4 3 2.
int pisDigitOver(std::string_view firstTen) {
    static constexpr int kWeights[10] = {3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (int i = 0; i < 10; ++i) {
        sum += digit(firstTen[static_cast<std::size_t>(i)]) * kWeights[i];
    }
    // For 1234567890 the sum is 231, rest 0, so the value is 11 and the digit 0.
    const int value = 11 - sum % 11;
    return value >= 10 ? 0 : value;
}

bool allSame(std::string_view digits) {
    return std::all_of(digits.begin(), digits.end(), [&](char c) { return c == digits[0]; });
}

FieldKey fieldKey(std::string digits) {
    // Tested before the move, which may leave `digits` empty.
    const bool valid = isValidPersonKey(digits);
    return {std::move(digits), valid};
}

// A field that says it holds a CPF: a PIS's check digit is no excuse there.
FieldKey cpfKey(std::string digits) {
    const bool valid = cpfCheckDigitsValid(digits) && !allSame(digits);
    return {std::move(digits), valid};
}

}  // namespace

bool cpfCheckDigitsValid(std::string_view d) {
    if (d.size() != 11 || !allDigits(d)) {
        return false;
    }
    // The second sum includes the first check digit, so the two are tested in this order over 9
    // and then 10 digits.
    return cpfDigitOver(d, 9) == digit(d[9]) && cpfDigitOver(d, 10) == digit(d[10]);
}

bool pisCheckDigitsValid(std::string_view d) {
    if (d.size() != 11 || !allDigits(d)) {
        return false;
    }
    return pisDigitOver(d) == digit(d[10]);
}

char cpfLastCheckDigit(std::string_view firstTen) {
    if (firstTen.size() != 10 || !allDigits(firstTen)) {
        return '\0';
    }
    return static_cast<char>('0' + cpfDigitOver(firstTen, 10));
}

bool isValidPersonKey(std::string_view d) {
    return (cpfCheckDigitsValid(d) || pisCheckDigitsValid(d)) && !allSame(d);
}

std::optional<FieldKey> keyFrom671Field(std::string_view field) {
    if (field.size() != 12) {
        return std::nullopt;
    }
    // The forms cannot both match: this one needs a blank in the last position, the other a digit.
    if (field[11] == ' ' && allDigits(field.substr(0, 11))) {
        return fieldKey(std::string(field.substr(0, 11)));
    }
    if (field[0] == '0' && allDigits(field.substr(1))) {
        return fieldKey(std::string(field.substr(1)));
    }
    return std::nullopt;
}

std::optional<FieldKey> keyFrom1510Field(std::string_view field) {
    if (field.size() != 12 || !allDigits(field)) {
        return std::nullopt;
    }
    const std::string_view rest = field.substr(1);
    switch (field[0]) {
        case '0':
            return fieldKey(std::string(rest));
        case '9':
            return cpfKey(std::string(rest));
        case '8': {
            // Ten CPF digits and, in place of the CPF's last one, the PIS check digit over them.
            const std::string_view firstTen = rest.substr(0, 10);
            // The last CPF digit is worked out, so it always agrees; the real tests are the first
            // check digit, the repeated digits and the PIS digit. In "812345678900" the first ten
            // are 1234567890, the key becomes 12345678909, and the PIS digit 0 matches the field's
            // last.
            FieldKey key = cpfKey(std::string(firstTen) + cpfLastCheckDigit(firstTen));
            key.checkDigitsValid =
                key.checkDigitsValid && pisDigitOver(firstTen) == digit(rest[10]);
            return key;
        }
        default:
            return std::nullopt;
    }
}

// The first failed test decides the reason, and `digits` is filled only after the last one, so a
// refusal leaves it empty.
TypedPersonId checkTypedPersonId(std::string_view typed) {
    TypedPersonId result;
    std::string digits;
    for (char c : typed) {
        if (c >= '0' && c <= '9') {
            digits += c;
        } else if (c != '.' && c != '-' && c != '/' && c != ' ') {
            result.reason =
                "O CPF ou PIS deve ter só números (pontos, traço e espaços podem ficar).";
            return result;
        }
    }
    if (digits.empty()) {
        result.reason = "Informe o CPF ou o PIS.";
        return result;
    }
    if (digits.size() != 11) {
        // Portuguese needs a singular for one digit: "foi digitado 1." against "foram digitados
        // 9.".
        result.reason = "O CPF ou PIS tem 11 dígitos; " +
                        std::string(digits.size() == 1 ? "foi digitado 1." : "foram digitados ") +
                        (digits.size() == 1 ? "" : std::to_string(digits.size()) + ".");
        return result;
    }
    if (allSame(digits)) {
        result.reason = "Um CPF ou PIS não tem todos os dígitos iguais.";
        return result;
    }
    // The two tests are independent, so both flags may be set; one is enough.
    result.isCpf = cpfCheckDigitsValid(digits);
    result.isPis = pisCheckDigitsValid(digits);
    if (!result.isCpf && !result.isPis) {
        result.reason = "Os dígitos verificadores não conferem: não é um CPF nem um PIS válido.";
        return result;
    }
    result.digits = std::move(digits);
    return result;
}

}  // namespace timeclock
