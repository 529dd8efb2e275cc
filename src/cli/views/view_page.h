// Writing the 3D view: the page template of view_page.html with Debian's three.js and its orbit
// controls inlined, every record of the program and an overview of its moves packed as deflated
// typed arrays in base64, one file that a browser opens from disk without fetching anything.
#pragma once

#include <string>

#include "cli/views/program_plot.h"
#include "cli/programs/program_source.h"
#include "cli/views/view_geometry.h"

namespace usipost::cli {

// False when the build found no three.js to inline (the page cannot be made).
bool ViewPageAvailable();

// Reads the program twice (extents and legend, then its records and the overview) and writes its
// view to `page` ("-": standard output), streaming the records into it, through a hidden file
// renamed when whole, never over an existing file unless `force`; false with `error` when the
// program cannot be read or the page written (no page is left then).
bool WriteProgramView(const ProgramSource& source, const std::string& program,
                      const std::string& page, bool force, std::string& error);

// Text made safe inside HTML: & < > " ' as character references.
std::string HtmlEscaped(const std::string& text);

}  // namespace usipost::cli
