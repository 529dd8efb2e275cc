// The module's only export. The host finds it by the decorated name of exactly this signature.
#pragma once

#include "module/host/host_api.h"

__attribute__((visibility("default"))) int UsiExporte(const char* profilePath,
                                                      const char* sectionName, Job* job);
