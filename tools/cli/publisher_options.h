// The options that give a setup its publisher's face: --texts, --theme, --silent-when and the
// product's version information, read from the command line and turned into what the stub is given.
#pragma once

#include <string>

#include "tools/cli/pack_options.h"
#include "tools/pe/stub_embedding.h"

namespace quillmar {

// Reads the value of `--texts LANG=FILE` or `--version-language LANG` into `options`. False
// with `error` set for a language that is not known, a value without '=' or file, a language
// given twice.
bool ParsePublisherOption(const std::string& option, const std::string& value, PackOptions* options, std::string* error);

// Reads every texts file and the theme file and fills `embed` with the texts, theme and
// silent-argument resources, the version strings and language and the manifest's product (see
// MakeProductIdentity). False with `error` set when a texts or theme file cannot be read or used.
bool ApplyPublisherOptions(const PackOptions& options, EmbedOptions* embed, std::string* error);

}  // namespace quillmar
