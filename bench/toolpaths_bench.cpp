// Cost in the number of toolpaths and files: the surfacing records cut into many short toolpaths,
// exported as the usipost command does (tool database in SQLite on disk, output files through the
// publisher, written under hidden names and renamed when the export succeeded), against the same
// records in one toolpath. Both exports run in every iteration, so that both see the same machine.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_job.h"
#include "cli/publishing/export_identity.h"
#include "cli/publishing/output_publisher.h"
#include "cli/publishing/publication.h"
#include "cli/tooldb/tool_database.h"
#include "module/driver/export_entry.h"

namespace usipost::bench {
namespace {

constexpr long kJobRecords = 300000;

// The surfacing job's records cut into `toolpaths` toolpaths of equal length, in order.
reference_host::MemJob SplitJob(long records, int toolpaths) {
  reference_host::MemJob whole = SurfacingJob(records);
  reference_host::MemJob job;
  job.outputName = "SURFACE";
  std::copy(whole.material, whole.material + 6, job.material);
  job.layers.resize(1);
  const std::vector<reference_host::MemRecord>& all = whole.layers[0].toolpaths[0].records;
  const std::size_t each = all.size() / static_cast<std::size_t>(toolpaths);
  for (int i = 0; i < toolpaths; ++i) {
    reference_host::MemToolpath& path = job.layers[0].toolpaths.emplace_back();
    path.name = "P" + std::to_string(i + 1);
    path.toolName = "TOOL";
    const auto from = all.begin() + static_cast<std::ptrdiff_t>(each * i);
    path.records.assign(from, i + 1 == toolpaths ? all.end() : from + static_cast<std::ptrdiff_t>(each));
    reference_host::ComputeExtent(path, path.extent);
    path.extentFromRecords = false;
  }
  return job;
}

// The surfacing machine with file organisation `tyUs` (0: a file per toolpath, 2: one file).
const TempFile& Profile(int tyUs) {
  static const auto text = [](int n) {
    std::string t = kSurfacingProfile;
    t.replace(t.find("TyUs=0"), 6, "TyUs=" + std::to_string(n));
    return t;
  };
  static const TempFile perToolpath("per_toolpath.ini", text(0));
  static const TempFile perJob("per_job.ini", text(2));
  return tyUs == 0 ? perToolpath : perJob;
}

// A folder on the disk of the temporary folder: the tool database and the published files.
struct DiskPlace {
  std::string dir;
  cli::ToolDatabase tools;

  DiskPlace() {
    const TempFile marker("marker", "");
    dir = std::filesystem::path(marker.path).parent_path() / "export";
    std::filesystem::create_directories(dir);
    std::string error;
    if (!cli::OpenToolDatabase(tools, dir + "/tools.db", cli::OpenMode::Create, 10000, &error) ||
        !cli::PutTools(tools, {{"TOOL", reference_host::MakeTool()}}, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
  }
};

DiskPlace& Disk() {
  static DiskPlace place;
  return place;
}

enum class Tools { OnDisk, InMemory };

// One export as the command makes it, the output published on disk, the tools in the database
// (the wear booked at publication) or kept by the host; the seconds it took, or a negative figure
// on failure. Each export takes away the publication rows of the one before, as the next export
// of the command does.
double ExportToDisk(reference_host::MemJob& job, int tyUs, Tools tools) {
  DiskPlace& disk = Disk();
  reference_host::MemoryHost host;
  host.job = std::move(job);
  cli::OutputPublisher publisher;
  publisher.options.dir = disk.dir;
  publisher.options.force = true;  // the files of the run before are replaced
  publisher.jobName = host.job.outputName;
  const reference_host::OutputSink sink = cli::MakeOutputSink(publisher);
  const reference_host::ToolStore store = cli::MakeToolStore(disk.tools);
  host.outputSink = &sink;
  host.toolStore = tools == Tools::OnDisk ? &store : nullptr;
  host.tools["TOOL"] = reference_host::MakeTool();
  const auto start = std::chrono::steady_clock::now();
  reference_host::InstallHost(host);
  const int status = UsiExporte(Profile(tyUs).path.c_str(), kSurfacingSection, reference_host::JobHandle());
  reference_host::UninstallHost();
  std::vector<std::string> published;
  const bool ok = status == 1 && host.violations.empty() && publisher.failures == 0 &&
                  disk.tools.failures == 0 &&
                  cli::PublishExport(publisher, tools == Tools::OnDisk ? &disk.tools : nullptr,
                                     {cli::ThisExportId()}, &published) == 1;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  job = std::move(host.job);
  return ok ? seconds : -1.0;
}

reference_host::MemJob& JobOf(int toolpaths) {
  static std::map<int, reference_host::MemJob> jobs;  // stable references while more are made
  auto it = jobs.find(toolpaths);
  if (it == jobs.end()) it = jobs.emplace(toolpaths, SplitJob(kJobRecords, toolpaths)).first;
  return it->second;
}

// One export of one file with tools and output kept by the in-memory host; seconds, or a
// negative figure on failure.
double ExportInMemory(reference_host::MemJob& job) {
  static reference_host::MemoryHost host;
  host.tools["TOOL"] = reference_host::MakeTool();
  host.capture = reference_host::OutputCapture::kCountOnly;
  host.job = std::move(job);
  reference_host::InstallHost(host);
  const auto start = std::chrono::steady_clock::now();
  const int status = UsiExporte(Profile(2).path.c_str(), kSurfacingSection, reference_host::JobHandle());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  reference_host::UninstallHost();
  job = std::move(host.job);
  return status == 1 && host.violations.empty() ? seconds : -1.0;
}

struct Sums {
  double first = 0.0;   // seconds of the first export, over the iterations
  double second = 0.0;  // seconds of the second
};

// Both exports in every iteration, the second timed for the benchmark; false after telling
// `state` that one failed.
template <class First, class Second>
bool Alternate(benchmark::State& state, First first, Second second, Sums* sums) {
  for (auto _ : state) {
    const double a = first();
    const double b = second();
    if (a < 0 || b < 0) {
      state.SkipWithError("the export failed");
      return false;
    }
    sums->first += a;
    sums->second += b;
    state.SetIterationTime(b);
  }
  return true;
}

// Argument: toolpaths of 300,000 records in all, one file for the job. vs_one_toolpath is the
// time of the export over that of one toolpath of the same records (the goal: at most 3).
void BM_ManyToolpaths(benchmark::State& state) {
  reference_host::MemJob& many = JobOf(static_cast<int>(state.range(0)));
  reference_host::MemJob& one = JobOf(1);
  Sums sums;
  if (!Alternate(state, [&] { return ExportToDisk(one, 2, Tools::OnDisk); },
                 [&] { return ExportToDisk(many, 2, Tools::OnDisk); }, &sums)) {
    return;
  }
  state.counters["one_toolpath_ms"] = sums.first * 1e3 / static_cast<double>(state.iterations());
  state.counters["vs_one_toolpath"] = sums.second / sums.first;
}
BENCHMARK(BM_ManyToolpaths)->Arg(300)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Argument: toolpaths of 300,000 records in all, a file for each against one file for the job,
// the tools kept by the host (the database's syncs would drown the difference).
// extra_ms_per_file is the difference over the number of files (the goal: at most 0.3).
void BM_FilePerToolpath(benchmark::State& state) {
  const int toolpaths = static_cast<int>(state.range(0));
  reference_host::MemJob& job = JobOf(toolpaths);
  Sums sums;
  if (!Alternate(state, [&] { return ExportToDisk(job, 2, Tools::InMemory); },
                 [&] { return ExportToDisk(job, 0, Tools::InMemory); }, &sums)) {
    return;
  }
  state.counters["extra_ms_per_file"] =
      (sums.second - sums.first) * 1e3 / static_cast<double>(state.iterations()) / toolpaths;
}
BENCHMARK(BM_FilePerToolpath)->Arg(300)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Argument: toolpaths of 300,000 records in all, tools and output kept by the in-memory host:
// what each toolpath costs the module and the host apart from the disk. us_per_toolpath is the
// time over one toolpath's, per toolpath; flat from 3,000 to 30,000 toolpaths.
void BM_ToolpathsInMemory(benchmark::State& state) {
  const int toolpaths = static_cast<int>(state.range(0));
  reference_host::MemJob& many = JobOf(toolpaths);
  reference_host::MemJob& one = JobOf(1);
  Sums sums;
  if (!Alternate(state, [&] { return ExportInMemory(one); }, [&] { return ExportInMemory(many); },
                 &sums)) {
    return;
  }
  state.counters["us_per_toolpath"] =
      (sums.second - sums.first) * 1e6 / static_cast<double>(state.iterations()) / toolpaths;
}
BENCHMARK(BM_ToolpathsInMemory)->Arg(3000)->Arg(30000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace usipost::bench
