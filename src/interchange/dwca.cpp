/*
 * Exports the label records that match the criteria as a Darwin Core Archive, a zip of a
 * tab-separated occurrence table, a meta.xml describing its columns and an eml.xml describing the
 * dataset. ExportDwca walks the label table once; DwcValues turns a record into a row, and
 * OccurrenceKey gives the part of its identifier that comes from the record. The whole table is
 * gathered in memory, zipped inside a work directory and only then put in place of the target.
 * Col, DwcColumns and the field indexes in meta.xml describe one column order and must change
 * together. Label text is Windows-1252 until clean makes it UTF-8, so the parsers get the raw
 * fields and the columns the cleaned ones.
 */
#include "interchange/dwca.h"

#ifdef VX_HAVE_LIBZIP
#include <zip.h>
#endif

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unordered_set>

#include "data/label_layout.h"
#include "interchange/dwc_values.h"
#include "interchange/text.h"
#include "print/rtf.h"
#include "print/sciname.h"
#include "xbase/cp1252.h"
#include "xbase/file_io.h"

namespace vx::interchange {

namespace fsys = std::filesystem;

namespace {

// Column numbers, in the order of DwcColumns().
enum Col {
  // Must stay 0: ExportDwca writes the identifier to values[0], and meta.xml names index 0 as the
  // core id.
  cOccurrenceID,
  cBasisOfRecord,
  cScientificName,
  cScientificNameAuthorship,
  cFamily,
  cGenus,
  cSpecificEpithet,
  cInfraspecificEpithet,
  cTaxonRank,
  cIdentificationQualifier,
  cIdentifiedBy,
  cDateIdentified,
  cVernacularName,
  cCountry,
  cCountryCode,
  cStateProvince,
  cCounty,
  cLocality,
  cVerbatimLatitude,
  cVerbatimLongitude,
  cDecimalLatitude,
  cDecimalLongitude,
  cGeodeticDatum,
  cCoordinateUncertaintyInMeters,
  cVerbatimElevation,
  cMinimumElevationInMeters,
  cMaximumElevationInMeters,
  cHabitat,
  cOccurrenceRemarks,
  cRecordedBy,
  cRecordNumber,
  cEventDate,
  cVerbatimEventDate,
  cPreparations,
  cEstablishmentMeans,
  cCatalogNumber,  // last: the columns of archives written before it keep their places
  // Not a column but the number of them, which sizes the row in DwcValues, so it stays after the
  // last real column and must equal the size of DwcColumns().
  cColumnCount
};

// One label value as a column: style markers and line breaks gone (StripFormats), no TAB,
// UTF-8.
std::string clean(std::string_view s) {
  // A TAB inside a value would shift the rest of its row one column to the right, because meta.xml
  // declares no enclosing quotes and nothing is escaped. Trimming comes after the replacement, so
  // a TAB at either end goes too, and before the conversion, while a character is still one byte.
  std::string t = StripFormats(s);
  for (char& c : t)
    if (c == '\t') c = ' ';
  return xbase::cp1252::toUtf8(text::trim(t));
}

// Empty parts are skipped together with their separator, so {"", "N"} gives "N" and not " N", and
// all parts empty gives "".
std::string joined(std::initializer_list<std::string> parts, std::string_view sep) {
  std::string out;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += sep;
    out += p;
  }
  return out;
}

// The rank words of the label file as Darwin Core's taxonRank vocabulary has them.
std::string rankTerm(std::string_view rank) {
  // Letter case and one closing full stop are ignored: "Var." becomes "VAR" and then "variety".
  std::string r = xbase::cp1252::upper(text::trim(rank));
  if (!r.empty() && r.back() == '.') r.pop_back();
  if (r == "VAR" || r == "V") return "variety";
  if (r == "SUBSP" || r == "SSP" || r == "SUBSPECIES") return "subspecies";
  if (r == "F" || r == "FO" || r == "FORMA" || r == "FORM") return "form";
  if (r == "SUBVAR") return "subvariety";
  if (r == "SUBF") return "subform";
  if (r == "CV" || r == "CULTIVAR") return "cultivar";
  // A rank not listed above goes out as it was entered, with its own case and full stop; a blank
  // one gives "".
  return clean(rank);
}

// Keeps the characters RFC 3986 calls unreserved and writes each other byte as % and two hex
// digits, so a blank becomes %20 and "ü", two bytes in UTF-8, becomes %C3%BC. A ":" is encoded as
// well, which lets the callers use a plain ":" as a separator that no part can contain.
std::string percentEncoded(std::string_view utf8) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char ch : utf8) {
    // Where char is signed, bytes from 0x80 up are negative, and c >> 4 would index before the
    // start of hex.
    const unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
        c == '-' || c == '~') {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// Serves both element text and attributes in double quotes. The apostrophe is left alone, so the
// result must not go into an attribute in single quotes.
std::string xmlEscaped(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// The current record's memo `field` of a layout table, cleaned; "" for record 1 ("none").
std::string layoutText(xbase::WorkAreas& areas, const char* alias, const char* field) {
  xbase::WorkArea* wa = areas.find(alias);
  // The table may not be open, may have no current record or may lack the field; each case gives
  // "", and the caller falls back to something else or leaves the item out.
  if (!wa || wa->eof() || wa->recno() <= 1 || wa->table().fieldIndex(field) < 0) return {};
  xbase::Value v = wa->get(field);
  return v.isChar() ? clean(v.str()) : std::string();
}

// The zip, written through libzip; throws with libzip's reason.
void writeZip(const fsys::path& path, const std::vector<std::pair<const char*, const std::string*>>& files) {
#ifndef VX_HAVE_LIBZIP
  (void)path;
  (void)files;
  throw std::runtime_error("this program was built without the Darwin Core Archive export");
#else
  int err = 0;
  zip_t* za = zip_open(xbase::pathToUtf8(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!za) {
    zip_error_t e;
    zip_error_init_with_code(&e, err);
    std::string why = zip_error_strerror(&e);
    zip_error_fini(&e);
    throw std::runtime_error("the file cannot be created (" + why + ")");
  }
  for (const auto& [name, data] : files) {
    // The final 0 leaves the buffer with the caller: libzip reads it only in zip_close, so the
    // strings behind `files` must live and stay unchanged until this function returns.
    zip_source_t* src = zip_source_buffer(za, data->data(), data->size(), 0);
    zip_int64_t at = src ? zip_file_add(za, name, src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
    if (at < 0) {
      // zip_file_add takes over the source only when it succeeds; after a failure it is still ours
      // to free. The reason is copied before zip_discard, which frees the archive that holds it.
      if (src) zip_source_free(src);
      std::string why = zip_strerror(za);
      zip_discard(za);
      throw std::runtime_error(std::string("cannot add ") + name + " (" + why + ")");
    }
    zip_set_file_compression(za, static_cast<zip_uint64_t>(at), ZIP_CM_DEFLATE, 0);
  }
  // The compressing and writing happen here, so a full disk shows up at this point and not in the
  // loop. A failed zip_close leaves the archive open, hence the zip_discard.
  if (zip_close(za) != 0) {
    std::string why = zip_strerror(za);
    zip_discard(za);
    throw std::runtime_error("the file cannot be written (" + why + ")");
  }
#endif
}

}  // namespace

// The header row, the meta.xml terms and the positions in Col all rest on this order. A new name
// needs its enumerator at the same place, or values land under the wrong term.
const std::vector<std::string>& DwcColumns() {
  static const std::vector<std::string> columns = {"occurrenceID",
                                                   "basisOfRecord",
                                                   "scientificName",
                                                   "scientificNameAuthorship",
                                                   "family",
                                                   "genus",
                                                   "specificEpithet",
                                                   "infraspecificEpithet",
                                                   "taxonRank",
                                                   "identificationQualifier",
                                                   "identifiedBy",
                                                   "dateIdentified",
                                                   "vernacularName",
                                                   "country",
                                                   "countryCode",
                                                   "stateProvince",
                                                   "county",
                                                   "locality",
                                                   "verbatimLatitude",
                                                   "verbatimLongitude",
                                                   "decimalLatitude",
                                                   "decimalLongitude",
                                                   "geodeticDatum",
                                                   "coordinateUncertaintyInMeters",
                                                   "verbatimElevation",
                                                   "minimumElevationInMeters",
                                                   "maximumElevationInMeters",
                                                   "habitat",
                                                   "occurrenceRemarks",
                                                   "recordedBy",
                                                   "recordNumber",
                                                   "eventDate",
                                                   "verbatimEventDate",
                                                   "preparations",
                                                   "establishmentMeans",
                                                   "catalogNumber"};
  return columns;
}

// Collector's last name and number, each encoded, with ":" between: "de la Cruz" and "12 a" give
// "de%20la%20Cruz:12%20a". Without a number the key is empty, since the name alone would not tell
// one specimen from another; a missing name still gives a key, such as ":12". Two records can
// share a key, which ExportDwca sorts out.
std::string OccurrenceKey(const print::RecordFields& r) {
  const std::string number = clean(r.text("collno"));
  if (number.empty()) return {};
  return percentEncoded(clean(r.text("coll_last"))) + ":" + percentEncoded(number);
}

// Builds one row in the order of Col. Columns without a value stay empty strings, and
// cOccurrenceID is left empty for ExportDwca, which knows the prefix and the keys already used.
std::vector<std::string> DwcValues(const print::RecordFields& r, const std::string& family,
                                   const CountryBoxes& boxes) {
  std::vector<std::string> v(cColumnCount);
  v[cBasisOfRecord] = "PreservedSpecimen";
  // The name as the label prints it, run on in one line, with no style.
  v[cScientificName] = clean(text::replaceAll(print::FmtSciName2(r, "N"), "\\~", " "));
  v[cFamily] = xbase::cp1252::toUtf8(text::trim(family));
  v[cGenus] = clean(r.text("genus"));
  v[cSpecificEpithet] = clean(r.text("species"));
  // The lowest rank the record names decides the epithet, the rank and the authorship.
  if (!text::isBlank(r.text("infra2"))) {
    v[cInfraspecificEpithet] = clean(r.text("infra2"));
    v[cTaxonRank] = rankTerm(r.text("rank2"));
    // The authorship goes with the epithet chosen, so a blank infra2auth leaves the column empty
    // and does not fall back to the authority of the species.
    v[cScientificNameAuthorship] = clean(r.text("infra2auth"));
  } else if (!text::isBlank(r.text("infra1"))) {
    v[cInfraspecificEpithet] = clean(r.text("infra1"));
    v[cTaxonRank] = rankTerm(r.text("rank1"));
    v[cScientificNameAuthorship] = clean(r.text("infra1auth"));
  } else if (!v[cSpecificEpithet].empty()) {
    v[cTaxonRank] = "species";
    v[cScientificNameAuthorship] = clean(r.text("authority"));
  } else if (!v[cGenus].empty()) {
    v[cTaxonRank] = "genus";
    v[cScientificNameAuthorship] = clean(r.text("authority"));
  }
  v[cIdentificationQualifier] = joined({clean(r.text("gnmodif")), clean(r.text("spmodif"))}, " ");
  v[cIdentifiedBy] = clean(r.text("det"));
  // A date that cannot be read leaves the column empty; a partial one keeps its precision, so "May
  // 1998" gives 1998-05.
  if (auto d = ParseDate(r.text("detdate"))) v[cDateIdentified] = d->iso();
  v[cVernacularName] = clean(r.text("common"));

  v[cCountry] = clean(r.text("country"));
  if (const CountryBox* b = boxes.find(r.text("country"))) v[cCountryCode] = b->iso2;
  v[cStateProvince] = clean(r.text("state"));
  v[cCounty] = clean(r.text("county"));
  // The locality name before the description, as the label writes it, unless the description
  // already begins with it.
  const std::string locname = clean(r.text("locname")), locality = clean(r.text("locality"));
  // With locname "Pine Hill", the locality "Pine Hill, 2 km north" stands alone, while "2 km north
  // of the road" becomes "Pine Hill: 2 km north of the road". The comparison respects letter case.
  if (locname.empty() || locality.starts_with(locname)) v[cLocality] = locality;
  else if (locality.empty()) v[cLocality] = locname;
  else v[cLocality] = locname + ": " + locality;

  v[cVerbatimLatitude] = joined({clean(r.text("latcoord")), clean(r.text("latns"))}, " ");
  v[cVerbatimLongitude] = joined({clean(r.text("longcoord")), clean(r.text("longew"))}, " ");
  // The raw field is passed, not the cleaned one: the parser expects the degree sign as the single
  // byte 176, which is two bytes in UTF-8.
  const Coordinate lat = ParseCoordinate(r.text("latcoord"), r.text("latns"), true);
  const Coordinate lon = ParseCoordinate(r.text("longcoord"), r.text("longew"), false);
  // Decimal coordinates only as a pair, each read with its hemisphere: half a point, or one
  // whose side is a guess, would put the specimen somewhere it was not.
  if (lat.status == CoordStatus::Parsed && lon.status == CoordStatus::Parsed) {
    // With latitude 29°30'15" N the value is 29 + 30/60 + 15/3600, written 29.504167; a longitude
    // of 82°15' W gives -82.25. Datum and uncertainty describe this pair, so they are written only
    // with it.
    v[cDecimalLatitude] = DecimalText(lat.degrees, 6);
    v[cDecimalLongitude] = DecimalText(lon.degrees, 6);
    v[cGeodeticDatum] = clean(r.text("datum"));
    if (r.number("geouncert") > 0) v[cCoordinateUncertaintyInMeters] = DecimalText(r.number("geouncert"), 0);
  }
  v[cVerbatimElevation] = clean(r.text("elevstr"));
  // "500-1000 ft" gives 152.4 and 304.8. A single height fills both columns with the same number,
  // and a height without a unit leaves both empty, though the verbatim column still has the text.
  if (auto e = ParseElevation(r.text("elevstr"))) {
    v[cMinimumElevationInMeters] = DecimalText(e->minMeters, 1);
    v[cMaximumElevationInMeters] = DecimalText(e->maxMeters, 1);
  }
  v[cHabitat] = clean(r.text("habitat"));
  v[cOccurrenceRemarks] = clean(print::FreeNote(r.text("note")));
  const std::string collector = joined({clean(r.text("coll_first")), clean(r.text("coll_last"))}, " ");
  // The collector's first and last name form one entry and collwith, as entered, the next. With
  // either one blank no " | " is written.
  v[cRecordedBy] = joined({collector, clean(r.text("collwith"))}, " | ");
  v[cRecordNumber] = clean(r.text("collno"));
  if (auto d = ParseDate(r.text("datecoll"))) v[cEventDate] = d->iso();
  // Written whether or not the date could be read: "12 V 1998" also gives the event date
  // 1998-05-12, while "spring 1998" appears only here.
  v[cVerbatimEventDate] = clean(r.text("datecoll"));
  static const std::pair<const char*, const char*> preparations[] = {
      {"fieldalc", "field preserved"}, {"photos", "photographs"}, {"dna", "DNA sample"},
      {"spirit", "in spirit"},         {"wood", "wood sample"},   {"living", "living material"}};
  // Ticked boxes are listed in the order of the table above: photos and dna together give
  // "photographs | DNA sample".
  for (const auto& [field, what] : preparations)
    if (r.logical(field)) v[cPreparations] += (v[cPreparations].empty() ? "" : " | ") + std::string(what);
  // An unticked box leaves the column empty, as it does not say that the plant grew wild.
  if (r.logical("cultcode")) v[cEstablishmentMeans] = "cultivated";
  v[cCatalogNumber] = clean(r.text("catalogno"));
  return v;
}

// Tells a reader how to take occurrence.txt apart. The separators, the one header line and the
// absence of quotes declared here must match what ExportDwca writes.
std::string MetaXml() {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<archive xmlns=\"http://rs.tdwg.org/dwc/text/\" metadata=\"eml.xml\">\n"
      "  <core encoding=\"UTF-8\" fieldsTerminatedBy=\"\\t\" linesTerminatedBy=\"\\n\" fieldsEnclosedBy=\"\" "
      "ignoreHeaderLines=\"1\" rowType=\"http://rs.tdwg.org/dwc/terms/Occurrence\">\n"
      "    <files>\n      <location>occurrence.txt</location>\n    </files>\n"
      "    <id index=\"0\"/>\n";
  const auto& cols = DwcColumns();
  for (size_t i = 0; i < cols.size(); ++i)
    x += "    <field index=\"" + std::to_string(i) + "\" term=\"" + kDwcTermsNs + cols[i] + "\"/>\n";
  x += "  </core>\n</archive>\n";
  return x;
}

std::string EmlXml(const std::string& title, const std::string& institution, const std::string& pubDate,
                   const std::string& packageId) {
  // The same party fills both creator and contact.
  const std::string party =
      institution.empty() ? std::string()
                          : "      <organizationName>" + xmlEscaped(institution) + "</organizationName>\n";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<eml:eml xmlns:eml=\"eml://ecoinformatics.org/eml-2.1.1\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xsi:schemaLocation=\"eml://ecoinformatics.org/eml-2.1.1 http://rs.gbif.org/schema/eml-gbif-profile/1.1/eml.xsd\" "
         "packageId=\"" +
         xmlEscaped(packageId) +
         "\" system=\"vellox\" xml:lang=\"en\">\n"
         "  <dataset>\n"
         "    <title>" +
         xmlEscaped(title) +
         "</title>\n"
         "    <creator>\n" +
         party +
         "    </creator>\n"
         "    <pubDate>" +
         xmlEscaped(pubDate) +
         "</pubDate>\n"
         "    <contact>\n" +
         party +
         "    </contact>\n"
         "  </dataset>\n"
         "</eml:eml>\n";
}

// Failures inside the try block are shown to the user and returned in the result with ok unset;
// what is thrown before it, while the tables and options are looked up, goes to the caller.
DwcaResult ExportDwca(const std::string& path, const print::Criteria& criteria, const DwcaOptions& options,
                      xbase::WorkAreas& areas, data::Services& services) {
  DwcaResult r;
  r.file = path;
  xbase::WorkArea& labels = areas.get("labels");
  // Taken before the loop below moves the record position of the label table.
  const KeptPosition kept(labels);
  FamilyNames family(areas.find("families"));
  const CountryBoxes boxes = CountryBoxes::load(xbase::pathFromUtf8(options.pdataDir));
  // The archive is UTF-8, as the program's path strings are.
  const std::string fileName = xbase::pathToUtf8(labels.table().path().stem());
  // The default prefix contains the name of the label file, so renaming the file changes every
  // identifier: "My Labels" gives "urn:vellox:My%20Labels:". A prefix from the options is used
  // exactly as given, so it must bring its own closing separator.
  const std::string prefix =
      options.idPrefix.empty() ? "urn:vellox:" + percentEncoded(fileName) + ":" : options.idPrefix;
  // The title comes from the options, else from the current heading layout, else from the file
  // name. The institution has no such last resort and may stay empty.
  r.title = !options.title.empty() ? options.title : layoutText(areas, "headings", "header");
  if (r.title.empty()) r.title = "Specimens of " + fileName;
  r.institution =
      !options.institution.empty() ? options.institution : layoutText(areas, "footingsin", "footer");

  // libzip writes the archive (and its own temporary file) in a directory of ours beside the
  // target, named as every replacement of this program is: a kill leaves the old archive and
  // a directory that the next export, or the next opening of a label file there, removes.
  const fsys::path target = xbase::pathFromUtf8(path);
  const fsys::path work = xbase::replacingName(target);
  try {
    const auto& cols = DwcColumns();
    std::string occurrences;
    for (size_t i = 0; i < cols.size(); ++i) occurrences += (i ? "\t" : "") + cols[i];
    occurrences += '\n';
    std::unordered_set<std::string> ids;
    const uint32_t total = labels.recordCount();
    std::string lastStatus;
    for (labels.goTop(); !labels.eof(); labels.skip()) {
      xbase::Record rec = labels.current();
      ++r.read;
      print::RecordView view(rec, nullptr, &data::labelFields());
      if (criteria.matches(view)) {
        std::vector<std::string> values = DwcValues(view, family(view.text("famcode")), boxes);
        std::string key = OccurrenceKey(view);
        // The first exported record with a key keeps it plain. A later one with the same key, or
        // one without a key, gets its record number added: a second "Cruz:12" at record 7 becomes
        // "Cruz:12:rec7". Such an identifier changes when records are renumbered, and which
        // duplicate stays plain depends on the criteria and the order, so these are counted as
        // unstable.
        if (key.empty() || !ids.insert(key).second) {
          key += ":rec" + std::to_string(rec.recno());
          ids.insert(key);
          ++r.unstableIds;
        }
        values[0] = prefix + key;
        // The TAB goes before each value but the first, so a row has as many fields as the header
        // and no trailing separator.
        for (size_t i = 0; i < values.size(); ++i) occurrences += (i ? "\t" : "") + values[i];
        occurrences += '\n';
        ++r.written;
      } else {
        ++r.skipped;
      }
      std::string status = ExportStatusText(r.read, total);
      // The status line is touched only when its text changes, not for each record.
      if (status != lastStatus) services.status.showStatus(status);
      lastStatus.swap(status);
    }
    const std::string meta = MetaXml();
    // The dataset's packageId shares the prefix of the records, as in
    // "urn:vellox:My%20Labels:dataset".
    const std::string eml =
        EmlXml(r.title, r.institution, options.pubDate.empty() ? Today().iso() : options.pubDate,
               prefix + "dataset");
    // Leftovers of interrupted replacements go first, before this export makes its own work
    // directory, which the same clearing could otherwise take for one of them.
    xbase::removeStaleReplacements(target);
    std::error_code ec;
    // Empties a directory left under the same name. An error here is ignored, but create_directory
    // throws if the directory cannot be made.
    fsys::remove_all(work, ec);
    fsys::create_directory(work);
    writeZip(work / "archive.zip",
             {{"meta.xml", &meta}, {"eml.xml", &eml}, {"occurrence.txt", &occurrences}});
    // Reached only after zip_close has succeeded, so a failure up to here leaves the previous
    // archive at the target untouched.
    xbase::replaceFile(work / "archive.zip", target);
    // The error code keeps a failed cleanup from throwing, which would report a finished export as
    // failed.
    fsys::remove_all(work, ec);
    r.ok = true;
  } catch (const std::exception& e) {
    std::error_code ec;
    // Errors of this cleanup are dropped so that the user sees the reason the export failed.
    fsys::remove_all(work, ec);
    // Rows were counted as they were gathered, but none reached the target. The counts of records
    // read, skipped and given unstable identifiers keep their values.
    r.written = 0;
    r.message = std::string(kExportZipError) + "\n\n" + e.what() + "; nothing was exported.";
    services.messages.tell(r.message, kExportZipErrorTitle, data::Icon::Error);
  }
  return r;
}

}  // namespace vx::interchange
