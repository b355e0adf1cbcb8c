// The Darwin Core Archive export: the records that meet the print criteria as one zip that
// GBIF's publishing toolkit, Symbiota, Specify and the other collection databases take in.
//
// The archive holds three files, all UTF-8:
//   meta.xml        the core (rowType Occurrence) and its columns: index ↔ term URI, the
//                   occurrenceID column as the id; tab-separated, LF line ends, no quoting,
//                   one header line;
//   occurrence.txt  the header line of the terms' names, then one line per record, in the
//                   label file's active order (no value holds a TAB or a line end: the
//                   label's line breaks and TABs become blanks, its style markers go);
//   eml.xml         the dataset's title, institution and date of publication.
// It is written with libzip in a directory beside its target and renamed over it when
// complete: a failure, or a kill, leaves the earlier file as it was.
//
// The mapping of the 57 label fields to the terms, with the rules of each column, is written
// down in docs/darwin-core.md; DwcColumns() below is that table as code.
//
// occurrenceID: the prefix (by default "urn:vellox:" + the label file's name + ":") followed
// by the collector's last name and the collection number, "urn:vellox:mylabels:Smith:1234",
// characters outside A-Z a-z 0-9 . _ - ~ percent-encoded from their UTF-8 bytes. It stays the
// same across exports as long as the collector and number do, which is what an aggregator
// needs to update a record rather than add it again. A record without a number, or whose
// collector and number an earlier record of the same archive already had, cannot have such an
// identifier: it gets the key with ":rec" + its record number, which changes when the file is
// purged, and the export counts these (the check before printing lists the duplicates).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/services.h"
#include "interchange/country_boxes.h"
#include "interchange/export.h"
#include "print/criteria.h"
#include "print/record_fields.h"
#include "xbase/workarea.h"

namespace vx::interchange {

inline constexpr const char* kDwcTermsNs = "http://rs.tdwg.org/dwc/terms/";
inline constexpr const char* kExportZipError =
    "Sorry, there has been an error creating the *.zip export file.";
inline constexpr const char* kExportZipErrorTitle = "ERROR Creating *.zip export file.";

// The columns of occurrence.txt in order; the first is occurrenceID.
const std::vector<std::string>& DwcColumns();

struct DwcaOptions {
  std::string idPrefix;     // "" for "urn:vellox:" + the label file's base name + ":"
  std::string title;        // "" for the current heading, else "Specimens of " + the file
  std::string institution;  // "" for the current institution footing
  std::string pdataDir;     // where vxcountrybox.dbf is (countryCode)
  std::string pubDate;      // "" for today (YYYY-MM-DD)
};

// One record's values, UTF-8, in the order of DwcColumns(), with an empty occurrenceID (the
// caller makes it: it depends on the other records). `family` is the family's name.
std::vector<std::string> DwcValues(const print::RecordFields& label, const std::string& family,
                                   const CountryBoxes& boxes);

// The occurrenceID key of a record (UTF-8, percent-encoded), "" when it has no number.
std::string OccurrenceKey(const print::RecordFields& label);

// The files of the archive.
std::string MetaXml();
std::string EmlXml(const std::string& title, const std::string& institution, const std::string& pubDate,
                   const std::string& packageId);

struct DwcaResult : ExportResult {
  uint32_t unstableIds = 0;  // records whose occurrenceID carries their record number
  std::string title, institution;
};

DwcaResult ExportDwca(const std::string& path, const print::Criteria& criteria, const DwcaOptions& options,
                      xbase::WorkAreas& areas, data::Services& services);

}  // namespace vx::interchange
