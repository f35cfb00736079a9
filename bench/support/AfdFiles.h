#pragma once

#include <string>

#include "timeclock/AfdReader.h"

namespace benchsupport {

// Time clock files for the benchmarks, as one clock writes them: a header, then four punches a
// working day (Monday to Saturday) for each employee, in time order, the employees interleaved
// a minute or two apart, then the trailer. Portaria 671 records carry MODBUS check codes.

inline constexpr int kClockEmployees = 50;

// Employee n's CPF (671) or PIS (1510 and 595), check digits valid: the key of its punches.
std::string clockKey(timeclock::Layout layout, int n);

// The punches of `employees` employees from month `first` to month `last` of 2021.
std::string clockFile(timeclock::Layout layout, int first = 1, int last = 12,
                      int employees = kClockEmployees);

// A file of its own in the temporary folder, holding `bytes`; removed with the object.
class TempFile {
  public:
    explicit TempFile(const std::string& bytes);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace benchsupport
