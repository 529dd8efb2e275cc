// Publishing an export: the booking of its tool wear and the renames of its files as one
// decision. The files are on disk before the booking commits, and the booking records the
// renames, so a publication cut short by a kill after the commit is finished by the next export
// that uses the database; before the commit, nothing is booked and the files are leftovers.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "cli/publishing/output_publisher.h"
#include "cli/tooldb/tool_database.h"

namespace usipost::cli {

struct EarlierPublications {
  std::vector<std::string> finished;  // exports whose renames are all done: rows to remove
  std::set<std::string> keep;         // temporary file names still to be renamed
  int renamed = 0;                    // files this export renamed for them
};

// Finishes the publications of exports no longer running that the database records; one whose
// final name is taken for good is settled once instead (its wear taken back, its files kept as
// FILE.partial, one message). 1, or 0 with `error` when the database cannot be read or written.
int FinishEarlierPublications(ToolDatabase& tdb, EarlierPublications* earlier, std::string* error);

// Publishes a successful export: books the saved tools with the renames (when there is a
// database), then renames, then makes the renames durable. `published` gets the programs'
// final paths. 1 when all was published; 0 after a message when nothing was booked or renamed
// (a final name claimed by another export since the pre-flight among the reasons); -1 after a
// message when the booking was made but a rename failed (its file stays under its temporary
// name, and a later export finishes the rename); -2 after a message when a final name was taken
// for good meanwhile: the publication was settled (its wear taken back, the files not renamed
// kept as FILE.partial; without a database, the files kept so, since no later export could
// finish the publication).
int PublishExport(OutputPublisher& publisher, ToolDatabase* tools,
                  const std::vector<std::string>& finishedExports,
                  std::vector<std::string>* published);

}  // namespace usipost::cli
