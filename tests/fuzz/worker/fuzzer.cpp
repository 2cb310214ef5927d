// Fuzz target: any bytes as the package resource, through the whole unpack worker on the host
// layer. Every input ends with the completion message, a progress value of 0, 5..95 or
// 100 that agrees with the success flag, and nothing written beside the runtime directory.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bootstrap/package_container.h"
#include "bootstrap/unpack_worker.h"
#include "platform/resource_table.h"
#include "platform/user_interface.h"
#include "tests/fuzz/fuzz_sandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Packages claim a raw length up to 4 GiB; the fuzzer keeps to what fits its memory limit.
  if (size >= 12 && (data[8] | data[9] << 8 | data[10] << 16 | static_cast<std::uint32_t>(data[11]) << 24) > (64u << 20)) {
    return 0;
  }
  std::vector<std::uint8_t> package(data, data + size);
  quillmar::SetDataResourceForTesting(quillmar::kPackageResourceId, package.data(),
                                      static_cast<std::uint32_t>(package.size()), true);
  quillmar::FuzzSandbox sandbox = quillmar::MakeFuzzSandbox();
  quillmar::ModuleHandle module = nullptr;
  quillmar::WindowHandle splash = nullptr;
  std::atomic<std::int32_t> progress{0};
  std::atomic<bool> succeeded{false};
  quillmar::WorkerContext context{module, splash, progress, sandbox.runtimeDirectory, succeeded,
                                  quillmar::PrepareMessageQueue()};
  quillmar::UnpackWorker(context);
  // The worker posts its completion message on every path; without it this loop would not end.
  quillmar::PumpMessagesUntil(quillmar::kUnpackDoneMessage);
  std::int32_t last = progress.load();
  if (succeeded.load() ? last != 100 : !(last == 0 || (last >= 5 && last <= 95))) std::abort();
  quillmar::CheckAndRemoveFuzzSandbox(sandbox);
  quillmar::SetDataResourceForTesting(quillmar::kPackageResourceId, nullptr, 0, false);
  return 0;
}
