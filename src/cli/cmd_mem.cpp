// vxtool mem FILE [--json]: the variables of a memory-variable file (.mem, .vxwtemplate).
//
// JSON: {"variables":[V,...]} in file order, where V is
//   {"name":"NREC","type":"N","width":10,"decimals":0,"value":7}      numbers (N)
//   {"name":"CNAME","type":"C","value":"text"}                        C L D T Y Q
//   {"name":"XNULL","type":"L","value":null,"null":true}              .NULL. (declared type)
//   {"name":"ARR","type":"A","rows":3,"cols":0,"elements":[E,...]}    arrays, row-major;
// and E is V without "name". Values as in values.h (dates "YYYYMMDD", empty date null).
#include <algorithm>
#include <string>

#include "cli/commands.h"
#include "cli/json.h"
#include "cli/values.h"
#include "xbase/cp1252.h"
#include "xbase/file_io.h"
#include "xbase/memvars.h"

namespace vx::cli {
namespace {

std::string typeText(const xbase::MemType& t) {
  if (t.letter == 'N')
    return "N(" + std::to_string(t.width) + (t.decimals ? "," + std::to_string(t.decimals) : "") + ")";
  return std::string(1, t.letter ? t.letter : '?');
}

void writeScalarJson(JsonWriter& json, const xbase::Value& v, const xbase::MemType& t) {
  json.member("type", std::string(1, t.letter));
  if (t.letter == 'N' && !v.isNull()) json.member("width", t.width).member("decimals", t.decimals);
  json.key("value");
  writeJson(json, showMemValue(v, t));
  if (v.isNull()) json.member("null", true);
}

int runMem(const Args& args, Context& ctx) {
  const std::vector<xbase::MemVar> vars = xbase::readMemFile(xbase::pathFromUtf8(args[0]));
  if (args.flag("json")) {
    JsonWriter json(ctx.out);
    json.beginObject().key("variables").beginArray();
    for (const xbase::MemVar& var : vars) {
      json.beginObject().key("name").text(var.name);
      if (!var.isArray) {
        writeScalarJson(json, var.value, var.type);
      } else {
        json.member("type", "A").member("rows", var.rows).member("cols", var.cols);
        json.key("elements").beginArray();
        for (size_t i = 0; i < var.elements.size(); ++i) {
          json.beginObject();
          writeScalarJson(json, var.elements[i],
                          i < var.elementTypes.size() ? var.elementTypes[i] : xbase::MemType{});
          json.endObject();
        }
        json.endArray();
      }
      json.endObject();
    }
    json.endArray().endObject();
    ctx.out << "\n";
    return kOk;
  }

  // Widths count characters: a name's 1252 bytes are one character each.
  // Names beyond 20 characters (Visual FoxPro allows long ones) just push their line along.
  size_t width = 10;
  for (const xbase::MemVar& var : vars) width = std::clamp(var.name.size(), width, size_t{20});
  auto padded = [](const std::string& utf8, size_t chars, size_t w) {
    return utf8 + std::string(chars < w ? w - chars : 0, ' ');
  };
  for (const xbase::MemVar& var : vars) {
    ctx.out << padded(xbase::cp1252::toUtf8(var.name), var.name.size(), width) << "  ";
    if (!var.isArray) {
      std::string type = typeText(var.type);
      ctx.out << padded(type, type.size(), 8) << plainText(showMemValue(var.value, var.type)) << "\n";
      continue;
    }
    ctx.out << "A(" << var.rows << (var.cols ? "," + std::to_string(var.cols) : "") << ")\n";
    for (size_t i = 0; i < var.elements.size(); ++i) {
      std::string index =
          var.cols ? "(" + std::to_string(i / var.cols + 1) + "," + std::to_string(i % var.cols + 1) + ")"
                   : "(" + std::to_string(i + 1) + ")";
      xbase::MemType t = i < var.elementTypes.size() ? var.elementTypes[i] : xbase::MemType{};
      std::string type = typeText(t);
      ctx.out << "  " << padded(index, index.size(), width) << padded(type, type.size(), 8)
              << plainText(showMemValue(var.elements[i], t)) << "\n";
    }
  }
  return kOk;
}

const Registrar reg({
    .name = "mem",
    .args = "FILE",
    .summary = "List the variables of a memory-variable file (.mem, .vxwtemplate)",
    .help = "Shows each variable with its type and value, arrays element by element in\n"
            "row-major order. Reads what FoxPro 2.6 and Visual FoxPro saved.",
    .options = {{"json", "", "print one JSON object: {\"variables\": [...]}"}},
    .minArgs = 1,
    .maxArgs = 1,
    .run = runMem,
});

}  // namespace
}  // namespace vx::cli
