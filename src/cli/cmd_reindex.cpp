// vxtool reindex FILE: rebuilds every tag of the table's structural index from the table, in
// their stored sequence, into a new file that replaces the old one.
#include <string>

#include "cli/commands.h"
#include "xbase/cp1252.h"
#include "xbase/error.h"
#include "xbase/file_io.h"
#include "xbase/workarea.h"

namespace vx::cli {
namespace {

int runReindex(const Args& args, Context& ctx) {
  const std::filesystem::path file = xbase::pathFromUtf8(args[0]);
  std::string notice;
  // The rebuild happens inside this call; everything after it only reports. The file name without
  // its extension serves as the alias.
  auto wa = xbase::WorkArea::openReindexed(file, xbase::pathToUtf8(file.stem()), &notice);
  if (!notice.empty()) ctx.warn(notice);
  // A table without an index still opens, so its absence shows only here as a null index(). The
  // check must stay ahead of the summary, which dereferences that pointer; the exception becomes
  // exit status 1 in run().
  if (!wa->index())
    throw xbase::XbaseError(xbase::pathToUtf8(file.filename()), "the table has no structural index");
  // These notices come from the work area itself, apart from the one filled in while opening, so
  // both have to be passed on.
  for (const std::string& n : wa->takeNotices()) ctx.warn(n);
  const auto tags = wa->orders();
  // Two tags A and B of x.cdx give "rebuilt 2 tags of x.cdx: A B".
  ctx.out << "rebuilt " << tags.size() << (tags.size() == 1 ? " tag" : " tags") << " of "
          << xbase::pathToUtf8(wa->index()->path().filename()) << ":";
  for (const auto& t : tags) ctx.out << " " << xbase::cp1252::toUtf8(t.name);
  ctx.out << "\n";
  return kOk;
}

const Registrar reg({
    .name = "reindex",
    .args = "FILE",
    .summary = "Rebuild every tag of a table's structural index",
    .help = "Builds each tag again from the table, keeping the tags' names, expressions, flags\n"
            "and stored sequence, and replaces the index file with the result. A tag of\n"
            "another collation is rebuilt with the machine collation; a tag whose\n"
            "expression this program cannot evaluate keeps its entries as they were.",
    .options = {},
    .minArgs = 1,
    .maxArgs = 1,
    .run = runReindex,
});

}  // namespace
}  // namespace vx::cli
