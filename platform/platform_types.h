// Handles that portable code passes around without knowing what stands behind them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/handle.h"

namespace quillmar {

using WideString = std::u16string;               // UTF-16, the form of every path and text given to the platform
using ModuleHandle = Handle<struct ModuleKind>;  // the module whose resources hold the package and icons
using WindowHandle = Handle<struct WindowKind>;  // a window of this process; empty when there is none
using ThreadId = std::uint32_t;                  // a thread that can receive posted messages

}  // namespace quillmar
