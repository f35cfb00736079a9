#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "platform/Services.h"

// The hexadecimal text of a number: upper-case digits, no leading zeros ("0" for 0).
QString IntToHexTexto(std::uint32_t n);

// The serial number of the volume at `root`, as IntToHexTexto gives it; "0" when the volume
// cannot be asked.
QString SerieHD(platform::Volumes& volumes, const std::string& root);
