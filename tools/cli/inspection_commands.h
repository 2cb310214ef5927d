// Looking into a packed setup (or a package file): --list prints its package and entries,
// --verify checks it, --extract unpacks it with the bootstrap's own extractor. All three decode
// it through the bootstrap's own path and refuse (exit 1) whatever the bootstrap would refuse.
#pragma once

#include "tools/cli/pack_options.h"

namespace quillmar {

// --list SETUP: the package header, the zlib framing, the manifest's execution level, the
// version strings and every archive entry on standard output (names with control characters
// or invalid bytes escaped). Returns 0, or 1 with the reason on standard error.
int ListSetup(const PackOptions& options);

// --verify SETUP: prints nothing and returns 0 when the bootstrap would unpack the setup;
// otherwise returns 1 with the reason on standard error.
int VerifySetup(const PackOptions& options);

// --extract SETUP DIR: unpacks the setup's archive into DIR (new or empty), leaving nothing
// there when the extractor fails. Returns 0, or 1 with the reason on standard error.
int ExtractSetup(const PackOptions& options);

}  // namespace quillmar
