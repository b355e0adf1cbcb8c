#include "cli/interchange_cli.h"

#include <iostream>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/json.h"
#include "xbase/cp1252.h"

namespace vx::cli {

std::unique_ptr<TerminalServices> commandTerminal(bool json) {
  if (!json) return std::make_unique<TerminalServices>();
#ifdef _WIN32
  const bool tty = _isatty(_fileno(stderr)) != 0;
#else
  const bool tty = isatty(STDERR_FILENO) != 0;
#endif
  return std::make_unique<TerminalServices>(std::cin, std::cerr, std::cerr, tty);
}

void printReport(Context& ctx, bool json, const InterchangeReport& r) {
  if (json) {
    JsonWriter w(ctx.out);
    w.beginObject();
    w.member("ok", r.ok);
    w.member("read", static_cast<int64_t>(r.read));
    w.member("written", static_cast<int64_t>(r.written));
    w.member("skipped", static_cast<int64_t>(r.skipped));
    w.key("file");
    if (r.file.empty()) w.null();
    else w.string(r.file);
    w.key("error");
    if (r.error.empty()) w.null();
    else w.text(r.error);
    w.endObject();
    ctx.out << "\n";
    return;
  }
  ctx.out << r.read << (r.read == 1 ? " record" : " records") << " read, " << r.written
          << " written, " << r.skipped << " skipped";
  if (r.skipped != 0 && !r.skippedWhat.empty()) ctx.out << " (" << r.skippedWhat << ")";
  ctx.out << "\n";
  if (!r.file.empty()) ctx.out << r.file << "\n";
}

}  // namespace vx::cli
