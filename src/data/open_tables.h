// OpenVXBFiles: the label file (chosen or created when needed) and the eleven other tables,
// opened in their fixed order; the first failure ends the opening.
#pragma once

#include <string>

#include "data/file_system.h"
#include "data/open_choice.h"
#include "data/outcome.h"
#include "data/run_context.h"
#include "data/services.h"
#include "xbase/workarea.h"

namespace vx::data {

// The hooks of the label-file choice backed by the real label file: CreateVXWFile (replacing
// the memo and index files of an earlier file of that name) and the opening of Part B.
// `readOnly`: the label file is opened for reading only (see OpenVXBFilesForReading).
// `recordOrderOnly` (with `readOnly`): the label file is only walked in record order, and its
// index is left alone (WorkArea::openForRecordOrder).
LabelFileHooks labelFileHooks(xbase::WorkAreas& areas, bool readOnly = false, bool recordOrderOnly = false);

// Succeeds when every table is open, else fails with the first message. Tables opened before a
// failure stay open; a later opening replaces them (an alias in use is closed first).
Outcome OpenVXBFiles(xbase::WorkAreas& areas, RunContext& ctx, Services& services,
                     const FileSystem& fs = RealFileSystem());
// The same for a run that only reads the label file (an export, a print without marking): the
// label file and the reference tables are opened read-only, shared with other readers and
// refused while a writer has them, and nothing is written to them (read-only media work).
// `labelsInRecordOrder`: the run walks the label file in record order only (the text exports),
// so its index is not opened.
Outcome OpenVXBFilesForReading(xbase::WorkAreas& areas, RunContext& ctx, Services& services,
                               const FileSystem& fs = RealFileSystem(), bool labelsInRecordOrder = false);

}  // namespace vx::data
