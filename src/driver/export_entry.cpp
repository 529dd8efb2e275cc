// Placeholder until the driver lands.
#include "driver/export_entry.h"
int UsiExporte(const char*, const char*, Job*) { return 0; }
