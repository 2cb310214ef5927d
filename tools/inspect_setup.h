// Looking into a packed setup: --list prints its package and entries, --extract unpacks it with
// the bootstrap's own extractor.
#pragma once

#include "tools/pack_options.h"

namespace quillmar {

// --list SETUP: the package header, the zlib framing, the manifest's execution level, the
// version strings and every archive entry on standard output. Returns 0, or 1 with the reason
// on standard error.
int ListSetup(const PackOptions& options);

// --extract SETUP DIR: unpacks the setup's archive into DIR (new or empty), leaving nothing
// there when the extractor refuses. Returns 0, or 1 with the reason on standard error.
int ExtractSetup(const PackOptions& options);

}  // namespace quillmar
