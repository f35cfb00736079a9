#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/Services.h"

// The hexadecimal text of a number: upper-case digits, no leading zeros ("0" for 0).
QString IntToHexTexto(std::uint32_t n);

// The serial number of the volume at `root`, as IntToHexTexto gives it; "0" when the volume
// cannot be asked.
QString SerieHD(platform::Volumes& volumes, const std::string& root);

// The operator's guide: `fixed`, its place in the install folder, when it is there; otherwise
// Leia-me.txt in `programFolder`, the folder of the running executable, when that one is there,
// so a moved copy opens its own guide; otherwise `fixed`, which the desktop then fails to open.
// Never fails.
std::filesystem::path helpFilePath(const std::filesystem::path& fixed,
                                   const std::filesystem::path& programFolder);
