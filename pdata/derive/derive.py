#!/usr/bin/env python3
"""Derive the reference-table sources pdata/*.csv from the curated reference data.

Maintainer tool, not part of the build: the build reads the committed CSVs (tools/mkpdata).
Run it again after the reference data changes:

    python3 pdata/derive/derive.py --refdata /path/to/refdata [--out pdata]

Standard library only; any python3 will do. The output is deterministic (sorted, LF line ends),
so a re-run over unchanged inputs leaves git clean.

It writes families.csv, genera.csv, countries.csv, countryboxes.csv, regions.csv and taxa.csv.
The print-layout sources (prtconfig, headings, titles, footingspr, footingsin) and the sample label file are
written by hand and are not touched here. PROVENANCE.md beside the CSVs explains every rule
below in prose; keep the two in step.
"""

import argparse
import csv
import os
import re
import sys
import unicodedata

# Widths of the installed tables (tools/mkpdata/layouts.cpp is the authority; these are only
# checked here so that a name that cannot fit is caught where it can be fixed by hand).
W_COUNTRY, W_STATE, W_COUNTY = 30, 45, 45
W_FAMILY, W_APGORDER, W_GENUS, W_EPITHET = 22, 25, 22, 22

# Country names as a label writes them, where the ISO short name is inverted ("Korea,
# Republic of"), carries a remark, or is longer than the label's 30 characters.
COUNTRY_NAMES = {
    "BN": "Brunei",
    "BQ": "Caribbean Netherlands",
    "CD": "Dem. Rep. of the Congo",
    "FM": "Micronesia",
    "GS": "S. Georgia & S. Sandwich Is.",
    "HM": "Heard and McDonald Islands",
    "PS": "Palestine",
    "RU": "Russia",
    "SH": "St. Helena, Ascension, Tristan",
    "UM": "U.S. Minor Outlying Islands",
    "VA": "Vatican City",
    "VC": "St. Vincent and the Grenadines",
    "VG": "British Virgin Islands",
    "VI": "U.S. Virgin Islands",
}

# How labels of a country usually write the state and the county ("*" is the value). Only
# where the usage is well established; elsewhere the value prints alone. The United States
# entry is for the record: the printer formats US divisions by its own rule.
FORMATS = {
    "US": ("", "* Co."),
    "MX": ("Edo. *", "Mpio. *"),
    "VE": ("Edo. *", "Mpio. *"),
    "GT": ("Depto. *", "Mpio. *"),
    "HN": ("Depto. *", "Mpio. *"),
    "SV": ("Depto. *", "Mpio. *"),
    "NI": ("Depto. *", "Mpio. *"),
    "CO": ("Depto. *", "Mpio. *"),
    "CU": ("Prov. *", "Mpio. *"),
    "DO": ("Prov. *", "Mpio. *"),
    "CR": ("Prov. *", "Cantón *"),
    "EC": ("Prov. *", "Cantón *"),
    "PA": ("Prov. *", "Distr. *"),
    "PE": ("Depto. *", "Prov. *"),
    "BO": ("Depto. *", "Prov. *"),
    "PY": ("Depto. *", "Distr. *"),
    "UY": ("Depto. *", ""),
    "AR": ("Prov. *", "Depto. *"),
    "BR": ("", "Mun. *"),
    "IE": ("", "Co. *"),
}

# Division names longer than the label's 45 characters, in the form collectors write them.
SHORT_NAMES = {
    "Dolores Hidalgo Cuna de la Independencia Nacional": "Dolores Hidalgo",
    "Heroica Villa Tezoatlán de Segura y Luna, Cuna de la Independencia de Oaxaca":
        "Heroica Villa Tezoatlán de Segura y Luna",
    "Lower Connecticut River Valley Planning Region": "Lower Connecticut River Valley Planning Reg.",
    "Găgăuzia, Unitatea teritorială autonomă (UTAG)": "Găgăuzia",
}

# US county equivalents that the printer follows with " COUNTY:" or " PARISH:" are stored
# without that word, as a label holds them; the others keep the Census name.
US_BASENAME_TYPES = {"County", "Parish"}


def read(refdata, name):
    with open(os.path.join(refdata, name), encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f))


def write(out, name, header, rows):
    path = os.path.join(out, name)
    with open(path, "w", encoding="utf-8", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(header)
        w.writerows(rows)
    print(f"{name}: {len(rows)} rows")


def fail(msg):
    sys.exit("derive.py: " + msg)


def fits(value, width, what):
    # Transliteration to 1252 never lengthens a name, so the code-point count is an upper bound.
    if len(unicodedata.normalize("NFC", value)) > width:
        fail(f"{what} {value!r} is longer than {width} characters; add a short form")
    return value


def clean_division(name):
    """ISO 3166-2 names carry remarks that do not belong on a label: the name in a second
    language in brackets ("Girona [Gerona]"), footnote asterisks ("Alacant*") and the
    Western Sahara markers "(EH)" / "(EH-partial)"."""
    name = re.sub(r"\s*\[[^\]]*\]", "", name)
    name = re.sub(r"\s*\(EH(-partial)?\)", "", name)
    name = name.rstrip("*").strip()
    return SHORT_NAMES.get(name, name)


def country_names(countries):
    names = {}
    for r in countries:
        code = r["country_code"]
        names[code] = COUNTRY_NAMES.get(code) or r["common_name"] or r["name"]
        fits(names[code], W_COUNTRY, "country")
    keys = [n.upper() for n in names.values()]
    if len(keys) != len(set(keys)):
        fail("two countries share a name")
    return names


def derive_countries(refdata, names):
    countries = read(refdata, "countries.csv")
    hand = {r["country_code"] for r in read(refdata, "level2_types.csv")}
    rows = []
    for r in countries:
        code = r["country_code"]
        # A blank division name in the hand-made table means the country has no such level;
        # where nothing is known the generic caption ("*") is shown.
        statediv = r["level1_label"] or ("" if code in hand else "*")
        countydiv = r["level2_label"] or ("" if code in hand else "*")
        statefmt, countyfmt = FORMATS.get(code, ("", ""))
        fits(statediv, 45, "state division")
        fits(countydiv, 25, "county division")
        rows.append([names[code], statediv, statefmt, countydiv, countyfmt])
    rows.sort(key=lambda x: x[0].upper())
    return rows


def derive_country_boxes(refdata, names):
    """One row per country of countries.csv: its ISO 3166-1 code and, where Natural Earth has
    the country, its bounding box (country_bbox.csv, copied as it is)."""
    boxes = {r["iso2"]: r for r in read(refdata, "country_bbox.csv")}
    # Kosovo (XK) has a box but no ISO 3166-1 entry, so no row of the countries table names
    # it; any other code missing there is a mistake in the reference data.
    unknown = sorted(set(boxes) - set(names) - {"XK"})
    if unknown:
        fail("country_bbox.csv has codes that countries.csv lacks: " + ", ".join(unknown))
    rows = []
    for code, name in names.items():
        b = boxes.get(code)
        if b is None:
            rows.append([name, code, "F", "", "", "", "", "F"])
            continue
        wraps = {"true": "T", "false": "F"}[b["wraps_antimeridian"]]
        rows.append([name, code, "T", b["min_lat"], b["max_lat"], b["min_lon"], b["max_lon"], wraps])
    rows.sort(key=lambda x: x[0].upper())
    return rows


def derive_regions(refdata, names):
    regions = read(refdata, "regions.csv")
    subdivisions = read(refdata, "subdivisions.csv")
    us = {r["fips"]: r for r in read(refdata, "us_counties.csv")}
    rows = set()
    covered_states = set()
    covered_countries = set()
    for r in regions:
        code = r["country_code"]
        state = clean_division(r["level1_name"])
        county = r["level2_name"]
        if r["source"] == "us-census":
            c = us[r["level2_code"]]
            if c["county_type"] in US_BASENAME_TYPES:
                county = c["county_basename"]
        county = clean_division(county)
        rows.add((code, names[code], fits(state, W_STATE, "state"), fits(county, W_COUNTY, "county")))
        covered_states.add(r["level1_code"])
        covered_countries.add(code)
    # First-level divisions for which the sources name no county, and countries without
    # divisions: kept as rows with the lower levels blank, so the table lists every place
    # the sources give.
    for s in subdivisions:
        if s["level"] == "1" and s["code"] not in covered_states:
            code = s["country_code"]
            rows.add((code, names[code], fits(clean_division(s["name"]), W_STATE, "state"), ""))
            covered_countries.add(code)
    for code, name in names.items():
        if code not in covered_countries:
            rows.add((code, name, "", ""))
    return sorted(rows, key=lambda x: (x[0], x[2].upper(), x[3].upper(), x[2], x[3]))


def derive_families(refdata):
    families = read(refdata, "families.csv")
    code_of = {r["family"]: r["family_code"] for r in families if r["status"] == "accepted"}
    rows = []
    for r in families:
        if r["status"] == "accepted":
            alt = r["alt_code"]
        else:
            # Alternative names and names based on an accepted family point back to it.
            alt = code_of[r["accepted_family"]]
        if len(r["family_code"]) > 4 or r["family_code"] != r["std_number"] + r["std_sort2"]:
            fail(f"family code {r['family_code']!r} does not follow the code rule")
        rows.append([r["family_code"], fits(r["family"], W_FAMILY, "family"), alt,
                     r["std_number"], r["std_sort2"], fits(r["apg_order"], W_APGORDER, "order")])
    if len({x[0] for x in rows}) != len(rows):
        fail("family codes are not unique")
    rows.sort(key=lambda x: x[1].upper())
    return rows


def derive_genera(refdata, famcodes):
    rows = []
    for r in read(refdata, "genera.csv"):
        if r["family_code"] not in famcodes:
            fail(f"genus {r['genus']} has the unknown family code {r['family_code']}")
        rows.append([fits(r["genus"], W_GENUS, "genus"), r["family_code"]])
    rows.sort(key=lambda x: x[0].upper())
    return rows


def split_hybrid(name):
    """The hybrid sign of a nothotaxon goes into the modifier field, where the label prints it
    before the name; the name then fits its 22 characters and sorts under its letters."""
    return (name[1:], "×") if name.startswith("×") else (name, "")


def taxon_key(genus, species, rank1, infra1):
    return (genus.upper(), species.upper(), rank1.lower(), infra1.upper())


def derive_taxa(refdata, famcodes):
    """The Taiwan list first; then the USDA PLANTS names that are not in it. A name is genus,
    species, rank and infraspecific name, compared without regard to letter case (the hybrid
    sign aside), and is installed once. A USDA common name goes into the note's |CN| tag, also
    on the row of a name both lists hold."""
    rows, at = [], {}

    def row(r, genus, gnmodif, species, spmodif, note):
        return [r["family_code"], gnmodif, fits(genus, W_GENUS, "genus"), spmodif,
                fits(species, W_EPITHET, "species"), fits(r["authority"], 200, "authority"),
                r["rank1"], fits(r["infra1"], 50, "infra1"), fits(r["infra1auth"], 80, "author"),
                "", "", "", "", "", "", note]

    for r in read(refdata, "taxa.csv"):
        genus, gnmodif = split_hybrid(r["genus"])
        species, spmodif = split_hybrid(r["species"])
        if r["family_code"] not in famcodes:
            fail(f"taxon {genus} {species} has the unknown family code {r['family_code']}")
        key = taxon_key(genus, species, r["rank1"], r["infra1"])
        if key in at:
            continue
        at[key] = len(rows)
        rows.append(row(r, genus, gnmodif, species, spmodif, ""))
    left_out = {"no family": 0, "too long": 0}
    for r in read(refdata, "taxa_us.csv"):
        genus, gnmodif = split_hybrid(r["genus"])
        species, spmodif = split_hybrid(r["species"])
        note = "|CN|" + r["common_name"].strip() if r["common_name"].strip() else ""
        key = taxon_key(genus, species, r["rank1"], r["infra1"])
        if key in at:
            known = rows[at[key]]
            if note and not known[15]:
                known[15] = note
            continue
        # Lichens have no family in the families table, and a name or author longer than its
        # label field would be cut on every label that takes it: such rows are left out.
        if not r["family_code"]:
            left_out["no family"] += 1
            continue
        if r["family_code"] not in famcodes:
            fail(f"taxon {genus} {species} has the unknown family code {r['family_code']}")
        if len(species) > W_EPITHET or len(r["infra1auth"]) > 80 or len(r["authority"]) > 200:
            left_out["too long"] += 1
            continue
        at[key] = len(rows)
        rows.append(row(r, genus, gnmodif, species, spmodif, note))
    rows.sort(key=lambda x: (x[2].upper(), x[4].upper(), x[6], x[7].upper()))
    print(f"taxa: {len(at)} names; left out of taxa_us.csv: {left_out}")
    return rows


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--refdata", required=True, help="directory of the curated reference CSVs")
    ap.add_argument("--out", default=os.path.dirname(here), help="where the CSVs go (pdata/)")
    a = ap.parse_args()

    names = country_names(read(a.refdata, "countries.csv"))
    families = derive_families(a.refdata)
    famcodes = {x[0] for x in families}
    write(a.out, "families.csv", ["famcode", "family", "altfamcode", "famstd", "famcol", "apgorder"],
          families)
    write(a.out, "genera.csv", ["genus", "famapg"], derive_genera(a.refdata, famcodes))
    write(a.out, "countries.csv", ["country", "statediv", "statefmt", "countydiv", "countyfmt"],
          derive_countries(a.refdata, names))
    write(a.out, "countryboxes.csv",
          ["country", "iso2", "hasbox", "minlat", "maxlat", "minlon", "maxlon", "wraps"],
          derive_country_boxes(a.refdata, names))
    write(a.out, "regions.csv", ["iso2let", "country", "statename", "countyname"],
          derive_regions(a.refdata, names))
    write(a.out, "taxa.csv",
          ["famcode", "gnmodif", "genus", "spmodif", "species", "authority", "rank1", "infra1",
           "infra1auth", "rank2", "infra2", "infra2auth", "namestat", "editdate", "editor", "note"],
          derive_taxa(a.refdata, famcodes))


if __name__ == "__main__":
    main()
