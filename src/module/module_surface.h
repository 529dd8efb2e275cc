// What the other parts (the reference host, the G-code interpreter, the command) may use of the
// module's internals, gathered in one place: everything else under src/module is the module's own.
// The host interface (module/host/host_api.h, module/host/little_endian.h) is included directly.
#pragma once

// The machine program's records: record codes and their roles (decode, listing, plot), the
// characters a name may carry in a program (import, job files).
#include "module/blocks/name_text.h"
#include "module/blocks/record_codes.h"

// The reference pages: the template codes (usipost codes), the profile's keys and their kinds,
// defaults and ranges (usipost keys, the profile check), the numbered messages (usipost messages).
#include "module/blocks/code_reference.h"
#include "module/output/host_message_table.h"
#include "module/profile/key_tables.h"

// The profile as the module reads it: the section's index, its readers, the context defaults and
// derived settings, so that a check or an override sees exactly what an export would.
#include "module/context/export_context.h"
#include "module/profile/context_setup.h"
#include "module/profile/ini_file.h"
#include "module/profile/profile_keys.h"
#include "module/profile/profile_readers.h"

// The file organisations (TyUs): how many files an export of a job makes (the publisher).
#include "module/context/file_organisation.h"

// The tool's feeds and spindle speed as a toolpath's start computes them (the tool mapping).
#include "module/setup/toolpath_start.h"

// The checks and clocks an export shares with the module: a profile's number formats, the local
// time a program is dated with.
#include "module/blocks/format_check.h"
#include "module/blocks/local_time.h"
