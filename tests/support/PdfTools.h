#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The output of a program run with argv (argv[0] looked up in PATH, no shell), its standard
// input empty. Throws std::runtime_error, with what the program said on its error output, when
// it cannot be run or ends with a non-zero status.
std::string programOutput(const std::vector<std::string>& argv);

// The text of a PDF file through poppler's pdftotext (poppler-utils) in its layout mode, which
// keeps the columns: every page, or only page `page` (from 1). Pages end with a form feed.
std::string pdfText(const std::filesystem::path& pdf, int page = 0);

// The number of pages of a PDF file (pdfinfo).
int pdfPageCount(const std::filesystem::path& pdf);

// The fonts of a PDF file as pdffonts lists them, one line each.
std::string pdfFonts(const std::filesystem::path& pdf);

// The text of PostScript pages as a person reads them: each page drawn by Ghostscript and read
// by Tesseract's OCR (English, so no accents), its words joined by single blanks. The scheduler's
// filters keep the glyphs of the program's PDF pages but not which letters they are, so no
// PostScript-to-text converter can read them. The pages' pictures go beside the file.
std::string postScriptText(const std::filesystem::path& ps);

}  // namespace testsupport
