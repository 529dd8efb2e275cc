// The host interface as the module and the rest of the tree include it: the installed header
// include/usipost/host_api.h is its one declaration, for C and C++ hosts alike.
#pragma once

#include "usipost/host_api.h"
