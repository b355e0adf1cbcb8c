#!/usr/bin/env python3
# Prints the entries of translit_table.inc (maintainer tool; the build does not run it).
# Usage: python3 gen_translit.py > entries.txt
import unicodedata, sys
SPECIAL = {
 0x0110:"D",0x0111:"d",0x0126:"H",0x0127:"h",0x0131:"i",0x0138:"k",0x0141:"L",0x0142:"l",
 0x013F:"L",0x0140:"l",0x014A:"N",0x014B:"n",0x0166:"T",0x0167:"t",0x0149:"'n",0x017F:"s",
 0x018F:"E",0x0259:"e",0x01DD:"e",0x018E:"E",0x0180:"b",0x0181:"B",0x0197:"I",0x0268:"i",
 0x019A:"l",0x01B5:"Z",0x01B6:"z",0x01E4:"G",0x01E5:"g",0x0189:"D",0x0256:"d",0x0190:"E",0x025B:"e",
 0x0186:"O",0x0254:"o",0x01A9:"S",0x0283:"s",0x01B7:"Z",0x0292:"z",0x0194:"G",0x0263:"g",
 0x0222:"Ou",0x0223:"ou",0x0238:"db",0x0239:"qp",0x023A:"A",0x023B:"C",0x023C:"c",0x023D:"L",0x023E:"T",
 0x0243:"B",0x0244:"U",0x0246:"E",0x0247:"e",0x0248:"J",0x0249:"j",0x024C:"R",0x024D:"r",0x024E:"Y",0x024F:"y",
 0x1E9E:"SS",
 0x02BB:"\u2018",0x02BC:"\u2019",0x02BD:"\u2018",0x02BE:"\u2019",0x02BF:"\u2018",0x02C8:"'",0x02B9:"'",0x02BA:'"',
 0x2010:"-",0x2011:"-",0x2012:"-",0x2015:"\u2014",0x2212:"-",0x2032:"'",0x2033:'"',0x2035:"`",
 0x2002:" ",0x2003:" ",0x2009:" ",0x200A:" ",0x202F:" ",0x2007:" ",0x2008:" ",0x2004:" ",0x2005:" ",0x2006:" ",
 0x200B:"",0x200C:"",0x200D:"",0x2060:"",0xFEFF:"",0x00AD:"\u00AD",
 0x2044:"/",0x2024:".",0x2027:"\u00B7",0x2116:"No",0x2113:"l",
}
def enc(s):
    try: s.encode("cp1252"); return True
    except UnicodeEncodeError: return False
out={}
ranges=list(range(0x0100,0x0250))+list(range(0x1E00,0x1F00))+list(range(0x0250,0x02B0))
for cp in ranges:
    ch=chr(cp)
    if unicodedata.category(ch)[0] not in "L": continue
    if enc(ch): continue
    if cp in SPECIAL: out[cp]=SPECIAL[cp]; continue
    d=unicodedata.normalize("NFKD",ch)
    base="".join(c for c in d if unicodedata.category(c)!="Mn")
    # the letter without the marks 1252 cannot show (NFKD also splits ligatures such as ĳ)
    if base and enc(base) and base!=ch:
        out[cp]=base
for cp,v in SPECIAL.items():
    if not enc(chr(cp)): out[cp]=v
for cp in range(0x0300,0x0370): out[cp]=""   # combining marks: dropped
for cp,v in out.items(): assert enc(v),(hex(cp),v)
lines=[]
for cp in sorted(out):
    v=out[cp]
    esc="".join(c if 32<=ord(c)<127 and c not in '"\\' else ("\\"+c if c in '"\\' else "".join("\\x%02x"%b for b in c.encode("utf-8"))) for c in v)
    name=unicodedata.name(chr(cp),"")
    lines.append('    {0x%04X, "%s"},  // %s' % (cp, esc, name.lower()))
print("\n".join(lines))
print(len(out),file=sys.stderr)
