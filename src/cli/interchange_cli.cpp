/*
 * Gives the interchange commands their terminal, their text encoding and their closing report. The
 * json choice has to be the same for commandTerminal() and printReport(), because the first keeps
 * standard output free for the object the second writes.
 */
#include "cli/interchange_cli.h"

#include <iostream>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/json.h"
#include "data/file_system.h"
#include "xbase/cp1252.h"

namespace vx::cli {

std::unique_ptr<TerminalServices> commandTerminal(bool json) {
  if (!json) return std::make_unique<TerminalServices>();
#ifdef _WIN32
  // Standard error is tested, not standard output, because that is where the questions appear in
  // this mode.
  const bool tty = _isatty(_fileno(stderr)) != 0;
#else
  const bool tty = isatty(STDERR_FILENO) != 0;
#endif
  return std::make_unique<TerminalServices>(std::cin, std::cerr, std::cerr, tty);
}

interchange::TextEncoding encodingFrom(const Args& args) {
  const std::optional<std::string> e = args.value("encoding");
  if (!e) return interchange::TextEncoding::Windows1252;
  // Lower-casing first makes "UTF-8" and "utf-8" equal; an unlisted name is a usage error, not the
  // default.
  const std::string v = data::AsciiLower(*e);
  if (v == "windows-1252" || v == "cp1252" || v == "ansi") return interchange::TextEncoding::Windows1252;
  if (v == "utf-8" || v == "utf8") return interchange::TextEncoding::Utf8;
  throw UsageError("--encoding takes windows-1252 or utf-8");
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
    // An empty file or error becomes null, so the keys are present in every report.
    if (r.file.empty()) w.null();
    else w.string(r.file);
    w.key("error");
    if (r.error.empty()) w.null();
    else w.text(r.error);
    w.endObject();
    ctx.out << "\n";
    return;
  }
  // The plain form shows neither ok nor error, so a failure must be explained elsewhere.
  ctx.out << r.read << (r.read == 1 ? " record" : " records") << " read, " << r.written << " written, "
          << r.skipped << " skipped";
  if (r.skipped != 0 && !r.skippedWhat.empty()) ctx.out << " (" << r.skippedWhat << ")";
  ctx.out << "\n";
  if (!r.file.empty()) ctx.out << r.file << "\n";
}

}  // namespace vx::cli
