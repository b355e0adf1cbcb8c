#!/usr/bin/python3
"""Compares `vxtool info --json` and `vxtool dump --json` with Debian's python3-dbfread.

usage: dbfread_compare.py VXTOOL TABLE...
           compare each table as vxtool and dbfread read it
       dbfread_compare.py --expect EXPECTED TABLE VXTOOL XBASE_DUMP_PL
           compare a table our engine wrote (EXPECTED: the output of vx_write_sample) as
           dbfread, Perl's XBase (through xbase_dump.pl) and vxtool read it

Both readers must give the same fields (name, type, length, decimals), the same record count
and, record by record in file order, the same deletion flag and the same value of every field,
memos included. Text is compared as Windows-1252 (the five bytes 1252 leaves undefined decode
to the C1 controls of the same number, as Windows and our engine do), whatever code page the
table's header names: the program treats every table as 1252.

Where dbfread sees a type differently, the value is normalised here; the reasons are next to
each rule. Run with /usr/bin/python3: Debian's python3-dbfread belongs to it.
"""
import codecs
import datetime
import decimal
import json
import os
import shutil
import subprocess
import sys
import tempfile

from dbfread import DBF, FieldParser

codecs.register_error(
    'vx_c1', lambda e: (''.join(chr(b) for b in e.object[e.start:e.end]), e.end))


class Parser(FieldParser):
    # dbfread knows neither Varbinary nor Blob (VFP 9); give their bytes so that the rest of the
    # table can be compared. Q is a slot like V; W a memo pointer like M.
    def parseQ(self, field, data):
        return bytes(data)

    def parseW(self, field, data):
        return self.get_memo(self._parse_memo_index(data))


def open_dbf(path, raw=False):
    return DBF(path, encoding='cp1252', char_decode_errors='vx_c1', parserclass=Parser,
               recfactory=None, load=False, raw=raw, ignore_missing_memofile=True)


def decode(b):
    return bytes(b).decode('cp1252', errors='vx_c1')


def encode1252(s):
    out = bytearray()
    for c in s:
        try:
            out += c.encode('cp1252')
        except UnicodeEncodeError:
            out.append(ord(c))    # the C1 controls that stand for 1252's undefined bytes
    return bytes(out)


def vxtool(tool, *args):
    p = subprocess.run([tool, *args], capture_output=True)
    return p.returncode, p.stdout.decode('utf-8'), p.stderr.decode('utf-8', errors='replace')


def round_seconds(dt):
    # dbfread keeps the stored milliseconds; FoxPro, and vxtool, show whole seconds.
    return (dt + datetime.timedelta(microseconds=500000)).replace(microsecond=0)


def null_flags(fields, raw_record):
    """Bit numbers of _NullFlags per field, as FORMATS.md 1.9 lays them out (for V/Q fields the
    varlength bit, for nullable fields the null bit)."""
    varbit, nullbit, n = {}, {}, 0
    for f in fields:
        if f['type'] in 'VQ':
            varbit[f['name']] = n
            n += 1
        if f['flags'] & 0x02:
            nullbit[f['name']] = n
            n += 1
    flags = b''
    for f, (_, value) in zip(fields, raw_record):
        if f['type'] == '0':
            flags = value
    def bit(k):
        return bool(flags) and k // 8 < len(flags) and bool(flags[k // 8] & (1 << (k % 8)))
    return varbit, nullbit, bit


class Mismatch(Exception):
    pass


def compare_value(field, ours, theirs, raw_slot, varlength):
    """Raises Mismatch unless `ours` (vxtool's JSON value) equals `theirs` (dbfread's)."""
    t, name, length = field['type'], field['name'], field['length']

    def fail(why=''):
        raise Mismatch('%s (%s): vxtool %r, dbfread %r %s' % (name, t, ours, theirs, why))

    if t == 'C':
        # dbfread strips trailing blanks and NULs; vxtool keeps the padding as stored.
        if not isinstance(ours, str) or len(ours) != length:
            fail('(character field not at its full width)')
        if ours.rstrip(' \0') != theirs:
            fail()
    elif t in 'NF':
        if ours is None or theirs is None:
            if ours is not theirs:
                fail()
        elif float(ours) != float(theirs):
            fail()
    elif t in 'I+':
        if ours != theirs:
            fail()
    elif t == 'L':
        if ours is not theirs:
            fail()
    elif t == 'D':
        want = None if theirs is None else '%04d%02d%02d' % (theirs.year, theirs.month, theirs.day)
        if ours != want:
            fail()
    elif t in 'T@':
        want = None if theirs is None else round_seconds(theirs).isoformat()
        if ours != want:
            fail()
    elif t == 'Y':
        if ours is None or decimal.Decimal(ours) != theirs:
            fail()
    elif t == 'B' and field['vfp']:
        if ours is None or float(ours) != theirs:
            fail()
    elif t in 'MGPWB' and field['memo_missing']:
        # No memo file: dbfread gives None; vxtool null (and says so on standard error), or ""
        # where the pointer names no memo at all.
        slot = bytes(raw_slot)
        no_memo = int.from_bytes(slot, 'little') == 0 if len(slot) == 4 else \
            slot.strip(b' \0') in (b'', b'0')
        if ours != ('' if no_memo else None) or theirs not in (None, b'', ''):
            fail('(memo file missing)')
    elif t == 'M':
        # dbfread gives binary-typed memo blocks (picture, object) as bytes, an empty memo as
        # None; vxtool gives every memo as its text, an empty one as "".
        want = '' if theirs is None else (decode(theirs) if isinstance(theirs, bytes) else theirs)
        if field['version'] == 0x8B and isinstance(ours, str):
            # A dBASE IV memo block's length counts its own 8-byte header; dbfread takes it for
            # the text's length, reads 8 bytes too many and cuts them at the first 0x1F.
            if not (want.startswith(ours) and len(want) <= len(ours) + 8):
                fail('(dBASE IV memo)')
        elif ours != want:
            fail()
    elif t in 'GPWB':
        want = b'' if theirs is None else bytes(theirs)
        if ours is None or bytes.fromhex(ours) != want:
            fail()
    elif t in 'VQ':
        # dbfread reads V like C and knows nothing of the length VFP keeps in the slot's last
        # byte when the _NullFlags bit says the value is shorter: check against the raw slot.
        ours_bytes = bytes.fromhex(ours) if t == 'Q' else encode1252(ours)
        want = raw_slot[:raw_slot[-1]] if varlength else raw_slot
        if ours_bytes != bytes(want):
            fail('(raw slot %r, varlength %s)' % (raw_slot, varlength))
    else:
        fail('(no rule for this type)')


def records_of(lines):
    """vxtool's dump lines; each record's "fields" as a list of (name, value) in table order."""
    def pairs(items):
        return dict(items) if any(k == 'recno' for k, _ in items) else items
    return [json.loads(line, parse_float=decimal.Decimal, object_pairs_hook=pairs)
            for line in lines.splitlines()]


# Tables the engine refuses on purpose, with a clear error naming the file: not FoxPro-family
# formats, and no label file was ever one.
REFUSED = {
    'dbase_02.dbf': 'dBASE II (version 0x02): a different header layout altogether',
    'dbase_8c.dbf': 'dBASE 7 (version 0x8C): field descriptors of 48 bytes',
}


def live_copy(path, workdir):
    """dbfread skips records whose deletion byte is neither ' ' nor '*' (mazovia.dbf has 0x00
    there); FoxPro and vxtool take them for live records. dbfread then reads a copy in which
    those bytes are blanks. Returns the path to give dbfread."""
    h = open_dbf(path).header
    data = bytearray(open(path, 'rb').read())
    changed = False
    for i in range(h.numrecords):
        at = h.headerlen + i * h.recordlen
        if at < len(data) and data[at] not in (0x20, 0x2A):
            data[at] = 0x20
            changed = True
    if not changed:
        return path
    copy = os.path.join(workdir, os.path.basename(path))
    with open(copy, 'wb') as f:
        f.write(data)
    return copy


def dbf_pair(path, info, workdir):
    """FoxPro's other tables (.frx reports, .lbx labels, .dbc databases) keep their memos in
    .frt, .lbt and .dct files, which dbfread does not look for: it reads copies named .dbf and
    .fpt. Returns the path to give dbfread."""
    if os.path.splitext(path)[1].lower() == '.dbf' or info['memo'] is None:
        return path
    stem = os.path.join(workdir, 'pair_' + os.path.splitext(os.path.basename(path))[0])
    shutil.copyfile(path, stem + '.dbf')
    shutil.copyfile(info['memo']['file'], stem + '.fpt')
    return stem + '.dbf'


def compare_table(path, info, ours_records, workdir):
    """Returns a list of problems (empty: the readers agree)."""
    problems = []
    vfp = info['version'] in (0x30, 0x31, 0x32)
    memo_types = 'MGPW' if vfp else 'MGPWB'
    memo_missing = info['memo'] is None and any(f['type'] in memo_types for f in info['fields'])
    fields = [dict(f, vfp=vfp, version=info['version'], memo_missing=memo_missing)
              for f in info['fields']]
    shown = [f for f in fields if not (f['type'] == '0' or (vfp and f['flags'] & 0x01))]

    theirs_path = live_copy(dbf_pair(path, info, workdir), workdir)
    table = open_dbf(theirs_path)
    raw_table = open_dbf(theirs_path, raw=True)

    # Structure.
    theirs_fields = [(f.name, f.type, f.length, f.decimal_count) for f in table.fields]
    ours_fields = [(f['name'], f['type'], f['length'], f['decimals']) for f in fields]
    if theirs_fields != ours_fields:
        problems.append('fields differ:\n  vxtool  %s\n  dbfread %s' % (ours_fields, theirs_fields))
        return problems
    h = table.header
    for key, theirs in (('version', h.dbversion), ('codepage', h.language_driver),
                        ('header_length', h.headerlen), ('record_length', h.recordlen),
                        ('records', h.numrecords)):
        if info[key] != theirs:
            problems.append('%s: vxtool %r, dbfread %r' % (key, info[key], theirs))
    if len(ours_records) != info['records']:
        problems.append('dump gave %d records, info says %d' % (len(ours_records), info['records']))
    for i, r in enumerate(ours_records):
        if r['recno'] != i + 1:
            problems.append('record %d is numbered %r' % (i + 1, r['recno']))
            return problems

    # Values: dbfread lists live and deleted records apart, each in file order.
    for deleted, theirs_iter, raw_iter in ((False, iter(table), iter(raw_table)),
                                           (True, iter(table.deleted), iter(raw_table.deleted))):
        ours_part = [r for r in ours_records if r['deleted'] == deleted]
        theirs_part = list(theirs_iter)
        raw_part = list(raw_iter)
        if len(ours_part) != len(theirs_part):
            problems.append('%s records: vxtool %d, dbfread %d' %
                            ('deleted' if deleted else 'live', len(ours_part), len(theirs_part)))
            continue
        # Fields by position: tables from other programs may repeat a name (dbase_03.dbf has
        # two Point_ID), which vxtool keys NAME#2.
        positions = [i for i, f in enumerate(fields) if f in shown]
        for ours, theirs, raw in zip(ours_part, theirs_part, raw_part):
            if len(ours['fields']) != len(shown) or any(
                    k.split('#')[0] != f['name'] for (k, _), f in zip(ours['fields'], shown)):
                problems.append('record %d: fields %s' % (ours['recno'],
                                                          [k for k, _ in ours['fields']]))
                continue
            varbit, nullbit, bit = null_flags(fields, raw)
            for f, pos, (_, value) in zip(shown, positions, ours['fields']):
                name = f['name']
                theirs_value, raw_value = theirs[pos][1], raw[pos][1]
                if name in nullbit and bit(nullbit[name]):
                    # dbfread does not read _NullFlags and gives the slot's leftovers for a
                    # .NULL. value; vxtool must say null.
                    if value is not None:
                        problems.append('record %d: %s is .NULL. but vxtool gave %r' %
                                        (ours['recno'], name, value))
                    continue
                try:
                    compare_value(f, value, theirs_value, raw_value,
                                  name in varbit and bit(varbit[name]))
                except Mismatch as e:
                    problems.append('record %d: %s' % (ours['recno'], e))
    return problems


def perl_value(field, v):
    """Perl's XBase value in vxtool's terms. XBase chops trailing blanks, reads dates as the
    number YYYYMMDD, logicals as 1/0, I fields unsigned and an empty memo as undef; its
    strings hold the table's bytes (written as \\u00XX), general fields' objects included."""
    t = field['type']
    if t == 'G':
        # A general field's bytes, as vxtool gives them (hex digits).
        return '' if v is None else v.encode('latin-1').hex()
    if isinstance(v, str):
        v = decode(v.encode('latin-1'))
    if t == 'C':
        return v.ljust(field['length'])
    if t == 'L':
        return None if v is None else bool(v)
    if t == 'D':
        return None if v is None else '%08d' % v
    if t == 'I':
        return v - 2 ** 32 if v >= 2 ** 31 else v
    if t == 'M':
        return '' if v is None else v
    return v


def check_written(expected_file, table, tool, perl_script):
    """A table our engine wrote, read by dbfread, by Perl's XBase and by vxtool: each must give
    back exactly what the writer meant to store."""
    with open(expected_file, encoding='utf-8') as f:
        first, rest = f.read().split('\n', 1)
    info = json.loads(first)
    expected = records_of(rest)
    with tempfile.TemporaryDirectory(prefix='vx_dbfread_') as workdir:
        problems = ['dbfread: ' + p for p in compare_table(table, info, expected, workdir)]

    rc, out, err = vxtool(tool, 'info', '--json', table)
    got = json.loads(out) if rc == 0 else {}
    for key in ('version', 'codepage', 'header_length', 'record_length', 'records', 'fields'):
        if got.get(key) != info[key]:
            problems.append('vxtool info: %s is %r, written %r %s' % (key, got.get(key), info[key], err))
    rc, out, err = vxtool(tool, 'dump', '--json', table)
    if rc != 0 or records_of(out) != expected:
        problems.append('vxtool dump differs from what was written (exit %d) %s' % (rc, err))

    p = subprocess.run(['perl', perl_script, table], capture_output=True)
    if p.returncode != 0:
        problems.append('Perl XBase: exit %d: %s' % (p.returncode, p.stderr.decode(errors='replace')))
    else:
        theirs = [json.loads(line) for line in p.stdout.decode().splitlines()]
        if len(theirs) != len(expected):
            problems.append('Perl XBase: %d records, written %d' % (len(theirs), len(expected)))
        for want, got in zip(expected, theirs):
            if got['deleted'] != want['deleted']:
                problems.append('Perl XBase: record %d deleted=%r' % (want['recno'], got['deleted']))
            for f, (name, w), (gname, g) in zip(info['fields'], want['fields'], got['fields']):
                g = perl_value(f, g)
                same = (float(g) == float(w)) if f['type'] in 'NF' and g is not None and \
                    w is not None else g == w
                if gname != name or not same:
                    problems.append('Perl XBase: record %d: %s is %r, written %r' %
                                    (want['recno'], name, g, w))
    for pr in problems:
        print('FAIL %s: %s' % (table, pr))
    if not problems:
        print('ok   %s: dbfread, Perl XBase and vxtool read %d records as written' %
              (table, len(expected)))
    return 1 if problems else 0


def main(argv):
    if len(argv) >= 2 and argv[1] == '--expect':
        return check_written(*argv[2:])

    tool, tables = argv[1], argv[2:]
    workdir = tempfile.mkdtemp(prefix='vx_dbfread_')
    failed = 0
    for path in tables:
        rc, out, err = vxtool(tool, 'info', '--json', path)
        base = os.path.basename(path)
        if base in REFUSED:
            if rc == 1 and base in err and 'not supported' in err:
                print('skip %s: refused as it should be: %s' % (path, REFUSED[base]))
            else:
                print('FAIL %s: expected a clear refusal, got exit %d: %s' % (path, rc, err))
                failed += 1
            continue
        if rc != 0:
            print('FAIL %s: vxtool info exited %d: %s' % (path, rc, err.strip()))
            failed += 1
            continue
        info = json.loads(out)
        rc, out, err = vxtool(tool, 'dump', '--json', path)
        # Without its memo file the table is dumped all the same and the exit status says
        # that some values could not be read.
        memo_missing = info['memo'] is None and any(f['type'] in 'MGPW' for f in info['fields'])
        if rc != (1 if memo_missing else 0) or (memo_missing and 'memo' not in err):
            print('FAIL %s: vxtool dump exited %d: %s' % (path, rc, '\n'.join(err.splitlines()[:3])))
            failed += 1
            continue
        try:
            problems = compare_table(path, info, records_of(out), workdir)
        except Exception as e:   # dbfread itself failing is a finding too
            problems = ['dbfread: %s: %s' % (type(e).__name__, e)]
        for p in problems[:20]:
            print('FAIL %s: %s' % (path, p))
        if len(problems) > 20:
            print('FAIL %s: ... %d more' % (path, len(problems) - 20))
        if problems:
            failed += 1
        else:
            print('ok   %s: %d records, %d fields' % (path, info['records'], len(info['fields'])))
    shutil.rmtree(workdir, ignore_errors=True)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
