// The order of a publication: files complete, then all of them synced together, then one
// transaction that books the wear and records the renames, then the renames, then the folder.
#include "cli/publishing/publication.h"

#include <filesystem>
#include <set>

#include "cli/publishing/export_identity.h"
#include "cli/files/interruption.h"
#include "cli/files/replaced_file.h"
#include "cli/reporting/host_messages.h"
#include "cli/text/text_escape.h"

namespace usipost::cli {
namespace {

// The renames as the database records them: absolute, so any later export can finish them.
std::vector<PublicationRename> Absolute(std::vector<PublicationRename> renames) {
  for (PublicationRename& r : renames) {
    std::error_code ec;
    if (!r.from.empty()) r.from = std::filesystem::absolute(r.from, ec).string();
    r.to = std::filesystem::absolute(r.to, ec).string();
  }
  return renames;
}

// The database is a file like any other: only renames that a publication of that export can
// have made are done. Each renames a hidden file of that export to a plain name beside it; a
// removal is of the listing of the program renamed next.
bool MadeByAPublication(const PendingPublication& pub) {
  namespace fs = std::filesystem;
  for (std::size_t i = 0; i < pub.renames.size(); ++i) {
    const PublicationRename& r = pub.renames[i];
    if (r.from.empty()) {
      if (i + 1 >= pub.renames.size() || ListingPathFor(pub.renames[i + 1].to) != r.to)
        return false;
      continue;
    }
    const fs::path from(r.from), to(r.to);
    const std::string name = to.filename().string();
    if (ExportIdOf(from.filename().string()) != pub.exportId ||
        from.parent_path() != to.parent_path() || name.empty() || name[0] == '.')
      return false;
  }
  return true;
}

// The final name of a rename still to be done that is taken for good: by a file of someone else
// (unless replaced) or by a folder, device or FIFO. "" when every rename left can be done.
std::string TakenFinal(const std::vector<PublicationRename>& renames) {
  for (const PublicationRename& r : renames) {
    if (r.from.empty() || !PathExists(r.from)) continue;
    if (!FinalNameRefusal(r.to, r.replace).empty()) return r.to;
  }
  return "";
}

std::string WearText(const std::vector<TakenBackWear>& wear) {
  std::string text;
  for (const TakenBackWear& w : wear) {
    text += (text.empty() ? "" : ", ") + std::string("tool ") + w.tool + " copy " +
            std::to_string(w.copy + 1) + " " + FixedText(w.wear);
  }
  return text.empty() ? "none" : text;
}

// What a publication has not renamed, kept as FILE.partial: the paths kept, joined.
std::string KeepUnrenamed(const std::vector<PublicationRename>& renames) {
  std::string kept;
  for (const PublicationRename& r : renames) {
    if (r.from.empty() || !PathExists(r.from)) continue;
    const std::string partial = r.to + ".partial";
    kept += (kept.empty() ? "" : ", ") + (RenameNoReplace(r.from, partial) ? partial : r.from);
    ForgetHiddenFile(r.from);
  }
  return kept;
}

// A publication whose name `taken` is taken: its wear taken back and its rows removed in one
// transaction, then what it has not renamed kept as FILE.partial; told in one message.
int Settle(ToolDatabase& tdb, const PendingPublication& pub, const std::string& taken,
           const std::string& whose, std::string* error) {
  std::vector<TakenBackWear> wear;
  if (!SettlePublication(tdb, pub.exportId, &wear, error)) return 0;
  const std::string kept = KeepUnrenamed(pub.renames);
  PrintMessage(whose + " could not be finished: " + taken +
               " is taken by another file; the tool wear it booked was taken back (" +
               WearText(wear) + ")" + (kept.empty() ? "" : ", and its files were kept as " + kept));
  return 1;
}

// The renames whose temporary file is still there, not yet done.
int RenamesLeft(const std::vector<PublicationRename>& renames) {
  int left = 0;
  for (const PublicationRename& r : renames) left += !r.from.empty() && PathExists(r.from);
  return left;
}

}  // namespace

int FinishEarlierPublications(ToolDatabase& tdb, EarlierPublications* earlier,
                              std::string* error) {
  std::vector<PendingPublication> publications;
  if (!ReadPublications(tdb, &publications, error)) return 0;
  for (const PendingPublication& pub : publications) {
    if (pub.exportId == ThisExportId() || ExportRunning(pub.exportId)) continue;
    if (!MadeByAPublication(pub)) continue;  // not ours to carry out: its rows stay
    if (const int left = RenamesLeft(pub.renames); left > 0) {
      if (std::string taken = TakenFinal(pub.renames); !taken.empty()) {
        if (!Settle(tdb, pub, taken, "the publication of an earlier export", error)) return 0;
        continue;  // settled once: its rows are gone
      }
      if (!ApplyRenames(pub.renames)) {
        for (const PublicationRename& r : pub.renames) {
          if (!r.from.empty() && PathExists(r.from))
            earlier->keep.insert(std::filesystem::path(r.from).filename().string());
        }
        continue;  // its row stays, and so do its files
      }
      earlier->renamed += left;
      std::set<std::string> folders;  // each synced once, however many files it took
      for (const PublicationRename& r : pub.renames) {
        if (!r.from.empty()) folders.insert(std::filesystem::path(r.to).parent_path().string());
      }
      for (const std::string& folder : folders) SyncFolder(folder);
    }
    earlier->finished.push_back(pub.exportId);
  }
  return 1;
}

int PublishExport(OutputPublisher& publisher, ToolDatabase* tools,
                  const std::vector<std::string>& finishedExports,
                  std::vector<std::string>* published) {
  std::vector<PublicationRename> renames;
  if (!PublicationPlan(publisher, &renames) || !SyncFinishedFiles(publisher)) return 0;
  const std::vector<PublicationRename> recorded = Absolute(renames);
  if (tools != nullptr) {
    std::string error;
    if (BookSavedTools(*tools, ThisExportId(), recorded, finishedExports, &error) <= 0) {
      if (Interruption() == 0) PrintMessage(error);  // else the wait was cut short on purpose
      return 0;
    }
  }
  // From here on the export is decided: a rename that fails is told, and its file is kept.
  int ok = ApplyRenames(renames);
  SyncFolder(publisher.options.dir);
  int result = ok ? 1 : -1;
  // Published: renamed, before what was not is set aside.
  for (const PendingFile& f : publisher.files) {
    if (f.tempPath.empty()) continue;
    if (PathExists(f.finalPath) && !PathExists(f.tempPath)) published->push_back(f.finalPath);
  }
  // A name taken for good between the booking and its rename: settled now, not left to every
  // later export.
  if (!ok) {
    if (std::string taken = TakenFinal(recorded); !taken.empty()) {
      std::string error;
      if (tools == nullptr) {
        // Without a database no later export could finish it: its files are kept aside now.
        const std::string kept = KeepUnrenamed(recorded);
        PrintMessage("the publication could not be finished: " + taken +
                     " is taken by another file; its files were kept as " + kept);
        result = -2;
      } else if (Settle(*tools, {ThisExportId(), recorded}, taken, "the publication", &error)) {
        result = -2;
      } else {
        PrintError(error);
      }
    }
  }
  return result;
}

}  // namespace usipost::cli
