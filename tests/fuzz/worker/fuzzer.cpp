// Fuzz target: any bytes as the package resource, through the whole unpack worker on the host
// layer. Every input ends with the completion message, a progress value of 0, 5..95 or
// 100 that agrees with the success flag, and nothing written beside the runtime directory.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "package/package_header.h"
#include "inflate/adler32.h"
#include "inflate/inflate.h"
#include "bootstrap/unpack_worker.h"
#include "platform/resource_table_posix.h"
#include "platform/user_interface.h"
#include "tests/fuzz/fuzz_sandbox.h"

namespace {

// When the package's DEFLATE data decodes to exactly its raw length, stores the Adler-32 of the
// result as the stream's trailer, so that mutated packages reach the tar walk. Odd reserved
// bytes leave the input as it is, so wrong trailers are fuzzed too.
void FixTrailer(std::vector<std::uint8_t>* package) {
  quillmar::PackageHeader header;
  if (!quillmar::ReadPackageHeader(package->data(), static_cast<std::uint32_t>(package->size()), &header)) return;
  if ((header.reserved & 1) != 0 || header.compressedLength < quillmar::kZlibFramingSize ||
      header.compressedLength > package->size() - quillmar::kPackageHeaderSize) {
    return;
  }
  std::uint8_t* stream = package->data() + quillmar::kPackageHeaderSize;
  std::vector<std::uint8_t> raw(header.rawLength);
  std::uint64_t produced = 0;
  if (!quillmar::InflateRaw(stream + quillmar::kZlibHeaderSize, header.compressedLength - quillmar::kZlibFramingSize,
                            raw.data(), raw.size(), &produced) ||
      produced != raw.size()) {
    return;
  }
  const std::uint32_t adler = quillmar::Adler32(quillmar::kAdler32Start, raw.data(), raw.size());
  std::uint8_t* trailer = stream + header.compressedLength - quillmar::kZlibTrailerSize;
  for (int i = 0; i < 4; ++i) trailer[i] = static_cast<std::uint8_t>(adler >> (24 - 8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Packages claim a raw length up to 4 GiB; the fuzzer keeps to what fits its memory limit.
  if (size >= 12 && (data[8] | data[9] << 8 | data[10] << 16 | static_cast<std::uint32_t>(data[11]) << 24) > (64u << 20)) {
    return 0;
  }
  std::vector<std::uint8_t> package(data, data + size);
  FixTrailer(&package);
  quillmar::SetDataResourceForTesting(quillmar::kPackageResourceId, package.data(),
                                      static_cast<std::uint32_t>(package.size()), true);
  quillmar::FuzzSandbox sandbox = quillmar::MakeFuzzSandbox();
  quillmar::ModuleHandle module;
  quillmar::WindowHandle splash;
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
