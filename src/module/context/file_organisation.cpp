// The three file organisations as one table: the level holding the file, the head and end lists
// of each level, the box of a toolpath header; and the count of files a job makes.
#include "module/context/file_organisation.h"

namespace usipost {
namespace {

constexpr FileOrganisation kOrganisations[] = {
    {0, kToolpathLevel,
     {nullptr, nullptr, &Settings::HeadPcr},
     {nullptr, nullptr, &Settings::EndPcr},
     &ExtentBoxes::toolpathBox},
    {1, kLayerLevel,
     {nullptr, &Settings::HeadLay, &Settings::HeadLayPcr},
     {nullptr, &Settings::EndLay, &Settings::EndLayPcr},
     &ExtentBoxes::layerBox},
    {2, kJobLevel,
     {&Settings::HeadTot, &Settings::HeadTotLay, &Settings::HeadTotPcr},
     {&Settings::EndTot, &Settings::EndTotLay, &Settings::EndTotPcr},
     &ExtentBoxes::jobBox},
};

}  // namespace

const FileOrganisation& OrganisationOf(int tyUs) {
  for (const FileOrganisation& o : kOrganisations) {
    if (o.tyUs == tyUs) return o;
  }
  return kOrganisations[0];
}

long long FilesOfJob(const FileOrganisation& organisation, std::span<const int> toolpathsPerLayer) {
  if (organisation.fileLevel == kJobLevel) return 1;
  long long count = 0;
  for (int n : toolpathsPerLayer) {
    count += organisation.fileLevel == kLayerLevel ? (n > 0 ? 1 : 0) : n;
  }
  return count;
}

}  // namespace usipost
