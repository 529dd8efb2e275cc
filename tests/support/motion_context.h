// Test support for the moves: a zeroed ExportContext with the increment grid set by hand (so that
// tests do not depend on the derived settings), and a host fixture with one output file open that
// reads back the machine records a move wrote.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "module/context/export_context.h"
#include "support/host_fixture.h"

namespace usipost::testing {

// A context with every field zero (value-initialised, on the heap: the record is large).
inline std::unique_ptr<ExportContext> NewZeroContext() { return std::make_unique<ExportContext>(); }

// Sets the point and centre grids: host to machine factor vtm and machine to increment factor mti
// per axis, with the scales and the one-increment sizes the derived settings would compute.
inline void SetGrid(ExportContext& ctx, const double (&vtm)[3], const double (&mti)[3]) {
  for (int i = 0; i < 3; ++i) {
    ctx.settings.XyzVTM[i] = ctx.settings.IjkVTM[i] = vtm[i];
    ctx.settings.XyzMTI[i] = ctx.settings.IjkMTI[i] = mti[i];
    ctx.derived.xyzScale[i] = ctx.derived.ijkScale[i] = mti[i] * vtm[i];
    ctx.derived.xyzIncrement[i] = std::fabs(1.0 / ctx.derived.xyzScale[i]);
  }
}

// The same grid on the three axes.
inline void SetGrid(ExportContext& ctx, double vtm, double mti) {
  SetGrid(ctx, {vtm, vtm, vtm}, {mti, mti, mti});
}

// Places the tool: machinePos and lastHostPoint at the host point p, on the grid already set.
inline void PlaceAt(ExportContext& ctx, const double (&p)[3]) {
  for (int i = 0; i < 3; ++i) {
    ctx.modal.machinePos[i] =
        std::floor(ctx.derived.xyzScale[i] * p[i] + 0.5) / ctx.settings.XyzMTI[i];
    ctx.modal.lastHostPoint[i] = ctx.modal.machinePos[i] / ctx.settings.XyzVTM[i];
  }
}

// One binary machine record as read back from the output file.
struct Record {
  int code;
  float x, y, z;
  bool operator==(const Record&) const = default;
};

inline void PrintTo(const Record& r, std::ostream* os) {
  *os << "{" << r.code << ", " << r.x << ", " << r.y << ", " << r.z << "}";
}

// A record as the moves write it from machine values.
inline Record MachineRec(int code, double x, double y, double z) {
  return Record{code, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// The installed host with one output file open in `ctx`; Records() decodes what was written.
class MoveTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ctx->walk.job = reference_host::JobHandle();
    ctx->walk.fileOut = TenoGetNewFileOut(ctx->walk.job);
    ASSERT_NE(ctx->walk.fileOut, nullptr);
    ASSERT_EQ(TenoOpenFileOut(ctx->walk.fileOut), 1);
    ctx->walk.fileOpen = 1;
  }
  void TearDown() override {
    TenoCloseFileOut(ctx->walk.fileOut);
    HostTest::TearDown();
  }

  std::vector<Record> Records() const {
    std::vector<Record> out;
    const std::string& bytes = host.files.at(0).bytes;
    EXPECT_EQ(bytes.size() % 13, 0u) << "not whole records";
    for (std::size_t at = 0; at + 13 <= bytes.size(); at += 13) {
      Record r{static_cast<unsigned char>(bytes[at]), 0, 0, 0};
      std::memcpy(&r.x, bytes.data() + at + 1, 4);
      std::memcpy(&r.y, bytes.data() + at + 5, 4);
      std::memcpy(&r.z, bytes.data() + at + 9, 4);
      out.push_back(r);
    }
    return out;
  }

  std::unique_ptr<ExportContext> ctx = NewZeroContext();
};

}  // namespace usipost::testing
