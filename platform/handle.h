// A handle that portable code passes around without knowing what stands behind it. Every kind
// of handle is a type of its own, so a handle of one kind never passes where another kind is
// wanted, and no bare pointer becomes a handle without saying so.
#pragma once

namespace quillmar {

// A handle of the kind `Kind`, a tag that is declared and never defined. Only the platform
// layer puts a value in or takes it out: the system's own handle (HANDLE, HWND, HMODULE), on
// POSIX a descriptor plus one or a record of the layer's own. A handle made empty holds none.
template <typename Kind>
struct Handle {
  void* value = nullptr;  // what stands behind the handle; null: none

  constexpr Handle() = default;
  constexpr explicit Handle(void* system) : value(system) {}

  // Whether the handle holds something.
  constexpr explicit operator bool() const { return value != nullptr; }

  friend constexpr bool operator==(Handle, Handle) = default;
};

}  // namespace quillmar
