// The tool codes: "t" (the tool number word) and its sub-codes for the tool's dimensions, names,
// colour, occurrence, supplier and reference texts and profile steps (tx, tz with a digit). A
// "?" after the "t" prints the code only when Tset is on; a suppressed code consumes its
// characters and leaves afterFirst as it was.
#include <cstring>

#include "module/blocks/code_handlers.h"
#include "module/blocks/name_text.h"
#include "module/blocks/tool_accessors.h"
#include "module/blocks/word_append.h"

namespace usipost {
namespace {

// The dimensions of the current tool as the tool codes print them (mm and degrees).
struct ToolDimensions {
  int kind;      // tool kind
  double dim0;   // first dimension x 1000
  double angle;  // angle1 in degrees
  double dim2;   // third dimension x 1000
  double dim3;   // fourth dimension x 1000
};

using ToolSubCode = void (*)(ExportContext& ctx, BlockCursor& cur, const ToolDimensions& dims);

void PrintDim0(ExportContext&, BlockCursor& cur, const ToolDimensions& d) {
  CursorAppendDouble(cur, "%.3f", d.dim0);
}
void PrintAngle(ExportContext&, BlockCursor& cur, const ToolDimensions& d) {
  CursorAppendDouble(cur, "%.3f", d.angle);
}
void PrintDim2(ExportContext&, BlockCursor& cur, const ToolDimensions& d) {
  CursorAppendDouble(cur, "%.3f", d.dim2);
}
void PrintDim3(ExportContext&, BlockCursor& cur, const ToolDimensions& d) {
  CursorAppendDouble(cur, "%.3f", d.dim3);
}
void PrintKind(ExportContext&, BlockCursor& cur, const ToolDimensions& d) {
  CursorAppendInt(cur, "%d", d.kind);
}

// A toolpath with a colour names and numbers its tool by the colour.
void PrintColourOrToolName(ExportContext& ctx, BlockCursor& cur, const ToolDimensions&) {
  AppendName(cur, ctx.tool.toolColour >= 0 ? ctx.tool.toolColourName : ctx.tool.toolName, kToolTextSize);
}
void PrintColourOrToolNumber(ExportContext& ctx, BlockCursor& cur, const ToolDimensions&) {
  if (ctx.tool.toolColour >= 0) {
    CursorAppendInt(cur, "%d", ctx.tool.toolColour);
  } else {
    AppendIntWord(cur, ctx.settings.T, ctx.tool.toolNumber);
  }
}
void PrintToolName(ExportContext& ctx, BlockCursor& cur, const ToolDimensions&) {
  AppendName(cur, ctx.tool.toolName, kToolTextSize);
}
void PrintOccurrence(ExportContext& ctx, BlockCursor& cur, const ToolDimensions&) {
  CursorAppendInt(cur, ctx.settings.Toccurszf, ctx.tool.toolOccurrence);
}

// The database texts print as names; a colour stands for no database tool.
void PrintSupplier(ExportContext& ctx, BlockCursor& cur, const ToolDimensions&) {
  const ToolText supplier = ToolSupplierText(ctx.tool.toolRecord);
  const char* text = ctx.tool.toolColour < 0 ? supplier.text : "NO SUPPLIER";
  AppendName(cur, text, std::strlen(text));
}
void PrintReference(ExportContext& ctx, BlockCursor& cur, const ToolDimensions&) {
  const ToolText reference = ToolReferenceText(ctx.tool.toolRecord);
  const char* text = ctx.tool.toolColour < 0 ? reference.text : "NO REFERENCE";
  AppendName(cur, text, std::strlen(text));
}

struct ToolCodeRow {
  char selector;      // character after "t" (or "t?")
  ToolSubCode print;  // prints the sub-code; consumes nothing itself
};

const ToolCodeRow kToolCodes[] = {
    {'0', PrintDim0},                // t0: dim0, mm
    {'1', PrintAngle},               // t1: angle1, degrees
    {'2', PrintDim2},                // t2: dim2, mm
    {'3', PrintDim3},                // t3: dim3, mm
    {'c', PrintColourOrToolName},    // tc: colour name, else tool name
    {'n', PrintColourOrToolNumber},  // tn: colour number, else the T word
    {'o', PrintOccurrence},          // to: occurrence of the tool, Toccurszf
    {'p', PrintSupplier},            // tp: supplier text of the tool database
    {'r', PrintReference},           // tr: reference text of the tool database
    {'s', PrintToolName},            // ts: tool name
    {'t', PrintKind},                // tt: tool kind
};

const ToolCodeRow* FindToolCode(char selector) {
  for (const ToolCodeRow& row : kToolCodes) {
    if (row.selector == selector) return &row;
  }
  return nullptr;
}

// "tx" d and "tz" d: profile step d of the tool, radius or depth, through the step's format.
// Consumes the character after the letter whatever it is; only a digit prints a word.
void ToolStepCode(ExportContext& ctx, BlockCursor& cur, int letterAt, bool enabled) {
  const bool radius = CodeChar(cur, letterAt) == 'x';
  const char digit = CodeChar(cur, letterAt + 1);
  if (digit == '\0') {
    cur.pos += letterAt + 1;
    return;
  }
  cur.pos += letterAt + 2;
  if (!enabled || digit < '0' || digit > '9') return;
  const int d = digit - '0';
  if (radius) {
    AppendBareReal(cur, ctx.settings.ToolEchR[d],
                   ToolStepR(ctx.tool.toolRecord, d) * ctx.settings.ToolEchRMul[d]);
  } else {
    AppendBareReal(cur, ctx.settings.ToolEchZ[d],
                   ToolStepZ(ctx.tool.toolRecord, d) * ctx.settings.ToolEchZMul[d]);
  }
  cur.afterFirst = 1;
}

}  // namespace

void ToolCode(ExportContext& ctx, BlockCursor& cur) {
  const bool conditional = CodeChar(cur, 1) == '?';
  const int selectorAt = conditional ? 2 : 1;
  const bool enabled = !conditional || ctx.settings.Tset;
  const char selector = CodeChar(cur, selectorAt);
  if (selector == 'x' || selector == 'z') {
    ToolStepCode(ctx, cur, selectorAt, enabled);
    return;
  }
  const ToolCodeRow* row = FindToolCode(selector);
  cur.pos += row ? selectorAt + 1 : selectorAt;
  if (!enabled) return;
  if (row) {
    ToolDimensions dims{};
    ReadToolDimensions(ctx.tool.toolRecord, &dims.kind, &dims.dim0, &dims.angle, &dims.dim2,
                       &dims.dim3);
    row->print(ctx, cur, dims);
  } else {
    AppendIntWord(cur, ctx.settings.T, ctx.tool.toolNumber);
  }
  cur.afterFirst = 1;
}

}  // namespace usipost
