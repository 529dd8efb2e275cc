// The fault sweep: the rich job is exported in each file organisation while one host call that
// can fail fails, in turn at every one of its occurrences. Every run must end with status 0 and
// the message of that failure (a file that cannot be had or opened reports nothing), leave no
// toolpath or file open, keep the host's calling contract, and leave in each file exactly a
// prefix of what the fault-free export wrote there. Calls of the pre-scan and the extents are
// allowed to fail silently: they skip the toolpath and the export goes on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "module/driver/export_entry.h"
#include "reference_host/memory_host.h"
#include "support/profile_file.h"
#include "support/rich_job.h"

namespace usipost::testing {
namespace {

using reference_host::CallCounts;
using reference_host::Faults;
using reference_host::MemoryHost;

// One host call that can fail: its fault slot, its call counter and what the failure reports.
struct FailingCall {
  const char* name;
  int Faults::*fault;
  long long CallCounts::*count;
  const char* message;        // substring of the one message expected; nullptr: no message
  bool toleratedOutsideWalk;  // the pre-scan and the extents skip a failure of this call
};

const FailingCall kFailingCalls[] = {
    {"toolpath handle", &Faults::getPcr, &CallCounts::getPcr, "is missing", true},
    {"toolpath open", &Faults::openPcr, &CallCounts::openPcr, "cannot be opened", true},
    {"rewind", &Faults::rewindPcr, &CallCounts::rewindPcr, "Can't rewind", false},
    {"file get", &Faults::getFileOut, &CallCounts::getFileOut, nullptr, false},
    {"file open", &Faults::openFileOut, &CallCounts::openFileOut, nullptr, false},
    {"write", &Faults::writeFileOut, &CallCounts::writeFileOut, "Write failure on", false},
    {"tool save", &Faults::toolSave, &CallCounts::toolSave, "could not be stored", false},
};

constexpr int kToolpaths = 3;  // of the rich job

struct ExportRun {
  int status;
  std::vector<std::string> files;  // bytes of each output file, in order
  std::vector<std::string> messages;
  std::vector<std::string> violations;
  CallCounts counts;
};

ExportRun Export(const ProfileFile& profile, const Faults& faults) {
  MemoryHost host = test_support::RichHost();
  host.faults = faults;
  reference_host::InstallHost(host);
  ExportRun run;
  run.status = UsiExporte(profile.c_str(), "MACHINE", reference_host::JobHandle());
  reference_host::CheckNothingLeftOpen();
  for (const auto& file : host.files) run.files.push_back(file.bytes);
  run.messages = host.messages;
  run.violations = host.violations;
  run.counts = host.counts;
  reference_host::UninstallHost();
  return run;
}

// What is wrong with one faulty run against the fault-free one; empty when nothing is.
std::vector<std::string> Check(const ExportRun& run, const ExportRun& clean, const FailingCall& call,
                               bool* tolerated) {
  std::vector<std::string> wrong;
  for (const std::string& v : run.violations) wrong.push_back("host contract: " + v);
  *tolerated = false;
  if (run.status != 0) {
    // Only a failure the pre-scan or the extents skip lets the export go on, silently.
    *tolerated = call.toleratedOutsideWalk && run.messages.empty();
    if (!*tolerated) wrong.push_back("status " + std::to_string(run.status));
    return wrong;
  }
  // A layer or job box that a skipped toolpath left empty (1e100 each way) does not fit the
  // header record that carries it in thousandths: the export stops at that record instead.
  const bool boxRefused = call.toleratedOutsideWalk && run.messages.size() == 1 &&
                          run.messages[0].find("out of range in record 1") != std::string::npos;
  if (boxRefused) {
    *tolerated = true;
  } else if (call.message == nullptr) {
    if (!run.messages.empty()) wrong.push_back("unexpected message: " + run.messages[0]);
  } else if (run.messages.size() != 1 ||
             run.messages[0].find(call.message) == std::string::npos) {
    wrong.push_back("messages: " + ::testing::PrintToString(run.messages));
  }
  if (run.files.size() > clean.files.size()) wrong.push_back("more files than without a fault");
  for (std::size_t i = 0; i < run.files.size() && i < clean.files.size(); ++i) {
    if (clean.files[i].compare(0, run.files[i].size(), run.files[i]) != 0 ||
        run.files[i].size() > clean.files[i].size()) {
      wrong.push_back("file " + std::to_string(i + 1) + " is not a prefix of its fault-free bytes");
    }
  }
  return wrong;
}

// One sweep: a file organisation, with the machine records binary or in their text form.
struct Sweep {
  int tyUs;
  bool textRecords;
};

void PrintTo(const Sweep& sweep, std::ostream* os) {
  *os << "TyUs " << sweep.tyUs << (sweep.textRecords ? ", text records" : "");
}

class FaultSweep : public ::testing::TestWithParam<Sweep> {};

TEST_P(FaultSweep, EveryFailingCallStopsCleanlyWithItsMessage) {
  const int tyUs = GetParam().tyUs;
  const ProfileFile profile(
      test_support::RichProfile(tyUs, GetParam().textRecords ? "VarAv09=1\n" : ""));
  const ExportRun clean = Export(profile, Faults{});
  ASSERT_EQ(clean.status, 1) << ::testing::PrintToString(clean.messages);
  ASSERT_THAT(clean.messages, ::testing::IsEmpty());
  ASSERT_THAT(clean.violations, ::testing::IsEmpty());
  ASSERT_EQ(clean.counts.rewindPcr, kToolpaths * 3) << "three depth passes per toolpath";

  int runs = 0, findings = 0, skipped = 0;
  std::string perCall;
  for (const FailingCall& call : kFailingCalls) {
    const int occurrences = static_cast<int>(clean.counts.*call.count);
    perCall += std::string(perCall.empty() ? "" : ", ") + call.name + " " +
               std::to_string(occurrences);
    ASSERT_GT(occurrences, 0) << call.name;
    int tolerated = 0;
    for (int n = 1; n <= occurrences; ++n) {
      Faults faults;
      faults.*call.fault = n;
      const ExportRun run = Export(profile, faults);
      bool silent = false;
      const std::vector<std::string> wrong = Check(run, clean, call, &silent);
      ++runs;
      tolerated += silent ? 1 : 0;
      findings += wrong.empty() ? 0 : 1;
      EXPECT_THAT(wrong, ::testing::IsEmpty()) << call.name << " failing at call " << n;
    }
    // The walk's own call of each toolpath is the one that must not fail silently.
    if (call.toleratedOutsideWalk) {
      EXPECT_EQ(tolerated, occurrences - kToolpaths) << call.name;
    } else {
      EXPECT_EQ(tolerated, 0) << call.name;
    }
    skipped += tolerated;
  }
  std::printf("fault sweep TyUs %d%s: %d runs, each failing one call (%s); %d skipped silently by "
              "the pre-scan or the extents; %d findings\n",
              tyUs, GetParam().textRecords ? " text records" : "", runs, perCall.c_str(), skipped,
              findings);
}

INSTANTIATE_TEST_SUITE_P(Organisations, FaultSweep,
                         ::testing::Values(Sweep{0, false}, Sweep{1, false}, Sweep{2, false},
                                           Sweep{0, true}, Sweep{1, true}, Sweep{2, true}),
                         [](const auto& info) {
                           return "TyUs" + std::to_string(info.param.tyUs) +
                                  (info.param.textRecords ? "TextRecords" : "");
                         });

}  // namespace
}  // namespace usipost::testing
