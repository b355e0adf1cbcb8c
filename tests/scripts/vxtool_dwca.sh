#!/usr/bin/env bash
# The Darwin Core Archive, UTF-8 text and the check before printing, end to end through vxtool
# on an installation tree. Records come in as UTF-8 text (vxtool import --encoding utf-8); the
# archive is read back with Python's own zipfile and XML reader: meta.xml against the header
# of occurrence.txt, every term URI against the Darwin Core list, the values of two records;
# then check-labels --json finds what was planted in them.
set -euo pipefail
vxtool="$VX_BIN/src/cli/vxtool"
py=/usr/bin/python3
[ -x "$vxtool" ] || { echo "no vxtool at $vxtool" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/base/data"
cp -r "$VX_BIN/stage/pdata" "$tmp/base/pdata"
chmod -R u+w "$tmp/base/pdata"
opts=(--base "$tmp/base/" --data "$tmp/base/data/")
fail=0
check() { if [ "$2" != "$3" ]; then echo "FAIL $1: expected '$2', got '$3'"; fail=1; fi; }

"$vxtool" new herb "${opts[@]}" >/dev/null
# Three records, UTF-8 without a byte order mark: a good one, one with planted faults, and the
# good one's collector and number again.
printf '%s\n' \
  $'FAMCODE\tGENUS\tSPECIES\tAUTHORITY\tCOUNTRY\tSTATE\tCOUNTY\tLATCOORD\tLATNS\tLONGCOORD\tLONGEW\tELEVSTR\tCOLL_FIRST\tCOLL_LAST\tCOLLNO\tDATECOLL\tDETDATE\tLOCALITY\tCULTCODE' \
  $'153\tQuercus\tacutissima\tCarruth.\tUnited States\tOhio\tFranklin\t40°07\'12"\tN\t83°03\'00"\tW\t800 ft\tAna\tMüller\t1234\t12 May 2019\t2020\tNear Worthington.\tF' \
  $'ZZZZ\tQuercuss\tnova\t\tUnited States\tOhioo\t\t40.1\tN\t83.0\tE\t\tAna\tMüller\t1240\t3 Jan 2999\t\tGarden\tT' \
  $'153\tQuercus\tacutissima\tCarruth.\tUnited States\tOhio\tFranklin\t\t\t\t\t\tAna\tMüller\t1234\t13 May 2019\t\t\tF' \
  >"$tmp/in.txt"
out="$("$vxtool" import "$tmp/in.txt" --encoding utf-8 --file herb "${opts[@]}" 2>/dev/null)"
check "import" "3 records read, 3 written, 0 skipped" "$(sed -n 1p <<<"$out")"

# The full text export in UTF-8 starts with the byte order mark and gives the letters back.
"$vxtool" export "$tmp/out.txt" --encoding utf-8 --file herb "${opts[@]}" >/dev/null 2>&1
check "BOM" "efbbbf" "$(head -c 3 "$tmp/out.txt" | od -An -tx1 | tr -d ' \n')"
grep -q 'Müller' "$tmp/out.txt" || { echo "FAIL the UTF-8 export lost the ü"; fail=1; }
if "$vxtool" export "$tmp/x.vxw" --encoding utf-8 --file herb "${opts[@]}" >/dev/null 2>&1; then
  echo "FAIL --encoding taken for a label file"; fail=1; fi

out="$("$vxtool" export "$tmp/herb.zip" --format dwca --id-prefix "urn:catalog:XYZ:" --institution "Herbarium XYZ" \
  --file herb "${opts[@]}" 2>"$tmp/err")"
check "dwca report" "3 records read, 3 written, 0 skipped" "$(sed -n 1p <<<"$out")"
grep -q '1 records have no collector number of their own' "$tmp/err" || { echo "FAIL no word of the unstable id"; cat "$tmp/err"; fail=1; }

"$py" - "$tmp/herb.zip" <<'PY' || fail=1
import sys, zipfile, csv, io
import xml.etree.ElementTree as ET

# Darwin Core terms (http://rs.tdwg.org/dwc/terms/), the standard's list of term names.
DWC = set("""
acceptedNameUsage acceptedNameUsageID associatedMedia associatedOccurrences associatedOrganisms
associatedReferences associatedSequences associatedTaxa basisOfRecord bed behavior
bibliographicCitation catalogNumber class collectionCode collectionID continent
coordinatePrecision coordinateUncertaintyInMeters country countryCode county dataGeneralizations
datasetID datasetName dateIdentified day decimalLatitude decimalLongitude degreeOfEstablishment
disposition dynamicProperties earliestAgeOrLowestStage endDayOfYear establishmentMeans eventDate
eventID eventRemarks eventTime family fieldNotes fieldNumber footprintSRS footprintSpatialFit
footprintWKT formation genericName genus geodeticDatum georeferencedBy georeferencedDate
georeferenceProtocol georeferenceRemarks georeferenceSources habitat higherClassification
higherGeography higherGeographyID identificationID identificationQualifier identificationReferences
identificationRemarks identificationVerificationStatus identifiedBy identifiedByID individualCount
informationWithheld infraspecificEpithet institutionCode institutionID island islandGroup kingdom
lifeStage locality locationAccordingTo locationID locationRemarks materialSampleID
maximumDepthInMeters maximumElevationInMeters minimumDepthInMeters minimumElevationInMeters
month municipality nameAccordingTo namePublishedIn namePublishedInYear nomenclaturalCode
nomenclaturalStatus occurrenceID occurrenceRemarks occurrenceStatus order organismID organismName
organismQuantity organismQuantityType organismRemarks otherCatalogNumbers ownerInstitutionCode
parentEventID parentNameUsage pathway phylum preparations previousIdentifications recordedBy
recordedByID recordNumber reproductiveCondition samplingEffort samplingProtocol scientificName
scientificNameAuthorship scientificNameID sex specificEpithet startDayOfYear stateProvince
subgenus taxonID taxonRank taxonRemarks typeStatus verbatimCoordinates verbatimCoordinateSystem
verbatimDepth verbatimElevation verbatimEventDate verbatimIdentification verbatimLatitude
verbatimLocality verbatimLongitude verbatimSRS verbatimTaxonRank vernacularName waterBody year
""".split())
NS = "http://rs.tdwg.org/dwc/terms/"

z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None, "a damaged member"
assert sorted(z.namelist()) == ["eml.xml", "meta.xml", "occurrence.txt"], z.namelist()
meta = ET.fromstring(z.read("meta.xml"))
T = "{http://rs.tdwg.org/dwc/text/}"
assert meta.tag == T + "archive" and meta.get("metadata") == "eml.xml"
core = meta.find(T + "core")
assert core.get("rowType") == NS + "Occurrence"
assert core.get("encoding") == "UTF-8" and core.get("fieldsTerminatedBy") == "\\t"
assert core.get("linesTerminatedBy") == "\\n" and core.get("ignoreHeaderLines") == "1"
assert core.find(T + "files/" + T + "location").text == "occurrence.txt"
assert core.find(T + "id").get("index") == "0"
fields = {int(f.get("index")): f.get("term") for f in core.findall(T + "field")}
assert sorted(fields) == list(range(len(fields))), "indexes with gaps"
for term in fields.values():
    assert term.startswith(NS) and term[len(NS):] in DWC, "not a Darwin Core term: " + term

text = z.read("occurrence.txt").decode("utf-8")   # strict: it must be UTF-8
lines = text.split("\n")
assert lines[-1] == "" and "\r" not in text
header = lines[0].split("\t")
assert [NS + h for h in header] == [fields[i] for i in range(len(fields))], "header and meta.xml disagree"
rows = [dict(zip(header, l.split("\t"))) for l in lines[1:-1]]
assert all(len(l.split("\t")) == len(header) for l in lines[1:-1]), "a line with too many or too few columns"
assert len(rows) == 3
ids = [r["occurrenceID"] for r in rows]
assert len(set(ids)) == 3, ids
assert ids[0] == "urn:catalog:XYZ:M%C3%BCller:1234", ids[0]
assert ids[2] == "urn:catalog:XYZ:M%C3%BCller:1234:rec3", ids[2]
a, b = rows[0], rows[1]
want = {"basisOfRecord": "PreservedSpecimen", "scientificName": "Quercus acutissima Carruth.", "family": "Fagaceae",
        "taxonRank": "species", "recordedBy": "Ana Müller", "countryCode": "US", "decimalLatitude": "40.12",
        "decimalLongitude": "-83.05", "minimumElevationInMeters": "243.8", "eventDate": "2019-05-12",
        "verbatimEventDate": "12 May 2019", "dateIdentified": "2020", "establishmentMeans": ""}
for k, v in want.items():
    assert a[k] == v, (k, a[k], v)
assert b["establishmentMeans"] == "cultivated" and b["family"] == "" and b["eventDate"] == "2999-01-03"

eml = ET.fromstring(z.read("eml.xml"))
# The title is the current heading (VXPrint.mem's); the institution the option.
assert eml.find("dataset/title").text == "HERBARIUM OF THE EXAMPLE COLLEGE", eml.find("dataset/title").text
assert eml.find("dataset/creator/organizationName").text == "Herbarium XYZ"
assert len(eml.find("dataset/pubDate").text) == 10
PY

# Without a heading ("none", record 1) the title says whose records they are; the institution is
# the current institution footing.
"$vxtool" export "$tmp/none.zip" --layout headings=1 --file herb "${opts[@]}" >/dev/null 2>&1
"$py" - "$tmp/none.zip" <<'PY' || fail=1
import sys, zipfile
import xml.etree.ElementTree as ET
eml = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read("eml.xml"))
assert eml.find("dataset/title").text == "Specimens of herb", eml.find("dataset/title").text
assert eml.find("dataset/creator/organizationName").text == "Herbarium of the Example College"
PY

# The check before printing finds what was planted, with the record and the field.
json="$("$vxtool" check-labels --json --today 2026-12-26 --file herb "${opts[@]}")"
"$py" - "$json" <<'PY' || fail=1
import json, sys
r = json.loads(sys.argv[1])
assert r["examined"] == 3, r
got = {(f["recno"], f["field"], f["problem"].split(" (")[0]) for f in r["findings"]}
for want in [(2, "genus", "genus not in the genera list"),
             (2, "famcode", "family code not in the family list"),
             (2, "state", "state not in the regions table for this country"),
             (2, "latcoord", "coordinates lie outside United States"),
             (2, "datecoll", "collection date lies in the future"),
             (3, "collno", "same collector and number as record 1"),
             (2, "collno", "numbers 1235 to 1239 of this collector are not in the batch")]:
    assert want in got, (want, sorted(got))
assert not any(f["recno"] == 1 and f["severity"] != "note" for f in r["findings"]), r["findings"]
assert r["errors"] == sum(f["severity"] == "error" for f in r["findings"])
PY
# The criteria options choose the records: record 1 alone has nothing wrong.
out="$("$vxtool" check-labels --recno-to 1 --today 2026-12-26 --file herb "${opts[@]}" 2>/dev/null | tail -1)"
check "one record" "1 record checked: 0 errors, 0 warnings, 0 notes" "$out"

[ "$fail" -eq 0 ] && echo "vxtool_dwca: all passed"
exit "$fail"
