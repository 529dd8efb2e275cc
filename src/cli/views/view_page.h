// Writing the 3D view: the page template of view_page.html with Debian's three.js and its orbit
// controls inlined and the program's geometry packed as base64 typed arrays, one file that a
// browser opens from disk without fetching anything.
#pragma once

#include <string>

#include "cli/views/program_plot.h"
#include "cli/programs/program_source.h"
#include "cli/views/view_geometry.h"

namespace usipost::cli {

// False when the build found no three.js to inline (the page cannot be made).
bool ViewPageAvailable();

// Writes the page to `path` ("-": standard output) through a hidden file renamed when whole,
// never over an existing file unless `force`; titled `title` (escaped). False with `error` when
// it cannot.
bool WriteViewPage(const std::string& path, bool force, const std::string& title,
                   const ProgramGeometry& g, const ViewGeometry& v, std::string& error);

// Reads the program twice (extents and legend, then the simplified geometry) and writes its
// view to `page` as WriteViewPage does; false with `error` when the program cannot be read or
// the page written.
bool WriteProgramView(const ProgramSource& source, const std::string& program,
                      const std::string& page, bool force, std::string& error);

// Base64 of `n` bytes, as the page's typed arrays are packed.
std::string Base64(const void* data, std::size_t n);

// Text made safe inside HTML: & < > " ' as character references.
std::string HtmlEscaped(const std::string& text);

}  // namespace usipost::cli
