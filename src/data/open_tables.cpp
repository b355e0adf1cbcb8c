#include "data/open_tables.h"

#include "data/label_file.h"
#include "data/open_choice.h"
#include "data/ref_tables.h"
#include "xbase/file_case.h"
#include "xbase/file_io.h"
#include "xbase/file_lock.h"

namespace vx::data {

namespace fs = std::filesystem;

LabelFileHooks labelFileHooks(xbase::WorkAreas& areas, bool readOnly, bool recordOrderOnly) {
  LabelFileHooks hooks;
  hooks.create = [&areas](const std::string& dir, const std::string& fileName) {
    // Before anything of that name is removed.
    if (IsOnlyDots(NewFileBaseName(fileName)))
      return Outcome::failed("\"" + fileName +
                             "\" cannot be used: a label file's name cannot be nothing but dots.");
    // A table of this name may be open (choice 8 leaves the chosen file open).
    areas.close("labels");
    // Nor may another program have it open: its memo and index are not ours to remove then.
    // (Table::create refuses it again, holding the table while it replaces it.)
    if (auto existing = xbase::findFileNoCase(xbase::pathFromUtf8(dir), fileName))
      xbase::FileLock::acquire(*existing, xbase::FileLock::Kind::Exclusive).release();
    // The first opening trusts an index it finds: the old index must not outlive its table,
    // in whatever letter case it was copied from Windows. The old memo is replaced with the
    // table (Table::create swaps the two in together), so a kill before the new table is in
    // leaves the old one whole, with its memo.
    const std::string stem = xbase::pathToUtf8(xbase::pathFromUtf8(fileName).stem());
    for (const char* ext : {".cdx"}) {
      while (auto old = xbase::findFileNoCase(xbase::pathFromUtf8(dir), stem + ext)) {
        std::error_code ec;
        if (!fs::remove(*old, ec)) break;
      }
    }
    // An existing table is replaced under its own spelling, so that a case-sensitive
    // directory does not end up with "herb.vxw" beside "HERB.VXW".
    std::string target = fileName;
    if (auto existing = xbase::findFileNoCase(xbase::pathFromUtf8(dir), fileName))
      target = xbase::pathToUtf8(existing->filename());
    CreateVXWFile(xbase::pathFromUtf8(dir), target).reset();
    return Outcome::done();
  };
  hooks.open = [&areas, readOnly, recordOrderOnly](const std::string& dataDir, const std::string& name) {
    return openLabelFile(areas, xbase::pathFromUtf8(dataDir), name, nullptr, readOnly, recordOrderOnly);
  };
  return hooks;
}

Outcome OpenVXBFiles(xbase::WorkAreas& areas, RunContext& ctx, Services& services, const FileSystem& fs) {
  LabelFileHooks hooks = labelFileHooks(areas);
  std::vector<std::string> told;
  hooks.open = [&areas, &told](const std::string& dataDir, const std::string& name) {
    return openLabelFile(areas, xbase::pathFromUtf8(dataDir), name, &told);
  };
  if (Outcome chosen = OpenVXWfile(ctx.BaseDataDir, ctx.MnVelloxFile, false, hooks, services, fs); !chosen.ok)
    return chosen;
  Outcome opened = openTablesAfterLabels(areas, xbase::pathFromUtf8(ctx.BasePDataDir));
  // What a killed print left beside the files it writes whole (RichText_File.rtf, tempRTF.rtf)
  // goes with the next opening, as the data directory's leftovers do.
  for (const std::string& dir : {ctx.BasePrintRTFDir, ctx.BasePrtDir}) {
    std::error_code ec;
    if (dir.empty()) continue;
    const std::filesystem::path p = xbase::pathFromUtf8(dir);
    if (std::filesystem::is_directory(p, ec)) xbase::removeStaleReplacementsIn(p);
  }
  // Records that an append killed before it counted them are cut away by the first change:
  // the user hears of it now, before anything is written.
  for (const std::string& alias : areas.aliases())
    if (std::string n = areas.get(alias).table().unfinishedAppendNotice(); !n.empty()) told.push_back(n);
  for (const std::string& n : told) services.messages.tell(n, "Vellox for Windows", Icon::Information);
  return opened;
}

Outcome OpenVXBFilesForReading(xbase::WorkAreas& areas, RunContext& ctx, Services& services,
                               const FileSystem& fs, bool labelsInRecordOrder) {
  if (Outcome chosen = OpenVXWfile(ctx.BaseDataDir, ctx.MnVelloxFile, false,
                                   labelFileHooks(areas, true, labelsInRecordOrder), services, fs);
      !chosen.ok)
    return chosen;
  return openTablesAfterLabels(areas, xbase::pathFromUtf8(ctx.BasePDataDir), /*readOnly=*/true);
}

}  // namespace vx::data
