// The one place the bootstrap's version is written; the version resource is made from it.
#pragma once

#define QUILLMAR_VERSION_MAJOR 1
#define QUILLMAR_VERSION_MINOR 0
#define QUILLMAR_VERSION_PATCH 0
#define QUILLMAR_VERSION_STRING "1.0.0"
