// vxtool print --annotation: determination labels of the selected records instead of the
// specimen labels (see print/annotation.h), into DetLabels_File.rtf beside RichText_File.rtf,
// and with --pdf also as PDF, the same grid of cells.
//
//   --kind det|conf   the word before the determiner: "Det." (the default) or "Conf.";
//   --conf            the same as --kind conf;
//   --paper letter|a4 the paper of both files (default US Letter).
//
// The selection, --current, --order and --layout are those of print; one label per record
// (--full does not go with it), and nothing is marked done (--mark-done does not either).
//
// JSON (--json): {"kind":"Det.","labels":3,"confirmed":true,"file":"/.../DetLabels_File.rtf"|null},
//                and with --pdf also "pdf":"/.../det.pdf"|null,"pages":1
#pragma once

#include <optional>
#include <string>

#include "cli/commands.h"
#include "data/services.h"
#include "print/annotation.h"
#include "print/criteria.h"

namespace vx::xbase {
class WorkAreas;
}

namespace vx::cli {

// The options that go with --annotation, and those that do not: UsageError for the latter.
void checkAnnotationOptions(const Args& args);
print::AnnotationKind annotationKindOf(const Args& args);

// The run and what it prints; the exit status.
int printAnnotationLabels(const Args& args, Context& ctx, xbase::WorkAreas& areas, const std::string& rtfDir,
                          const print::Criteria& criteria, data::Services& services,
                          const std::optional<std::string>& pdf, const std::string& paper);

}  // namespace vx::cli
