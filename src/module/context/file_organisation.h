// The organisation of the output files (TyUs): which level of the walk (job, layer, toolpath)
// opens and closes a file, the lists each level runs at its head and end, and how many files a
// job makes. The walk and the command's publisher both read it from this one table.
#pragma once

#include <cstddef>
#include <span>

#include "module/context/export_context.h"

namespace usipost {

// The levels of the walk, from the widest; they index the lists of a FileOrganisation.
enum WalkLevel : unsigned char { kJobLevel = 0, kLayerLevel = 1, kToolpathLevel = 2 };
inline constexpr int kWalkLevels = 3;

struct FileOrganisation {
  int tyUs;                                // the profile's TyUs
  WalkLevel fileLevel;                     // the level that opens and closes a file
  BlockList Settings::*head[kWalkLevels];  // run at a level's start; nullptr: none
  BlockList Settings::*end[kWalkLevels];   // run at a level's end; nullptr: none
  ExtentForms ExtentBoxes::*headerBox;     // the box a toolpath header shows
};

// The organisation of `tyUs`; any value but 1 and 2 is a file per toolpath, as 0.
const FileOrganisation& OrganisationOf(int tyUs);

// The files an export of a job makes, `toolpathsPerLayer` giving each layer's toolpaths: one per
// toolpath, one per layer that has one, or one for the job (made even for an empty job).
long long FilesOfJob(const FileOrganisation& organisation, std::span<const int> toolpathsPerLayer);

}  // namespace usipost
