// The module's only export, as the host interface declares it, made visible: the host finds it
// by the decorated name of exactly this signature (USIPOST_ENTRY_SYMBOL).
#pragma once

#include "module/host/host_api.h"

__attribute__((visibility("default"))) int UsiExporte(const char* profilePath,
                                                      const char* sectionName, Job* job);
