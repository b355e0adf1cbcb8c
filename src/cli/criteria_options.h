// The Print page's criteria boxes as command-line options, for the commands that select label
// records the way printing and export do (print, export):
//
//   --proof C          prtCritProofed: the proof code (one character)
//   --set S            prtCritSet (up to 10 characters)
//   --recno-from N     prtCritRecNoLow, default 1
//   --recno-to N       prtCritRecNoHigh, default the number of records in the label file
//   --collno-from X    prtCritCollNoLow
//   --collno-to Y      prtCritCollNoHigh
//   --first NAME       prtCritColl_first (up to 25 characters)
//   --last NAME        prtCritColl_last (up to 150 characters)
//   --locality WORD    prtCritLocality (up to 100 characters; trimmed before use)
//
// Values are UTF-8 on the command line and become Windows-1252 text. Like the entry boxes,
// the record numbers accept whole numbers from 0 to the number of records and the text boxes
// take no more than their length: anything else is a usage error, not a silent cut.
#pragma once

#include <cstdint>
#include <vector>

#include "cli/commands.h"
#include "print/criteria.h"

namespace vx::cli {

std::vector<Option> criteriaOptions();
// A command's own options followed by the criteria options.
std::vector<Option> withCriteriaOptions(std::vector<Option> own);

// The criteria values the options give, with `recordCount` the label file's number of
// records. UsageError for a value the Print page would refuse.
print::CriteriaValues criteriaValuesFrom(const Args& args, uint32_t recordCount);

}  // namespace vx::cli
