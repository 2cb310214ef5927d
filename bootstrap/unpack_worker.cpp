#include "bootstrap/unpack_worker.h"

#include "archive/tar_extractor.h"
#include "archive/tar_progress.h"
#include "bootstrap/boot_log.h"
#include "bootstrap/package_container.h"
#include "platform/package_resource.h"
#include "platform/user_interface.h"
#include "platform/zeroed_memory.h"

namespace quillmar {
namespace {

// Inflates the package into a fresh zero-filled buffer of exactly rawLength bytes, checks the
// stream's zlib header and Adler-32 trailer, and extracts it. Returns with the buffer freed.
void InflateAndExtract(WorkerContext& context, const ResourceBytes& package, const PackageHeader& header) {
  std::uint8_t* output = nullptr;
  bool inflated = false;
  // The stream must lie inside the resource: a compressedLength that claims more than the
  // resource holds is a damaged package, and the decoder never sees bytes beyond it.
  bool fits = header.compressedLength >= kZlibFramingSize &&
              header.compressedLength <= package.size - kPackageHeaderSize;
  if (fits) {
    output = AllocateZeroedBuffer(header.rawLength);
    if (output != nullptr || header.rawLength == 0) {
      inflated = InflateZlibStream(package.data + kPackageHeaderSize, header.compressedLength, output, header.rawLength);
    }
  }
  if (!inflated) {
    LogLine("[error] inflate failed");
  } else {
    context.progress.exchange(kExtractProgressStart);
    LogLine("[boot] inflate ok");
    if (ExtractTar(output, header.rawLength, context.runtimeDirectory, &context.progress)) {
      context.progress.exchange(kProgressComplete);
      context.succeeded.exchange(true);
      LogLine("[boot] extract ok");
    } else {
      LogLine("[error] tar extract failed");
    }
  }
  PostToWindowOrThread(context.splashWindow, context.mainThread, kUnpackDoneMessage);
  FreeZeroedBuffer(output, header.rawLength);
}

}  // namespace

void UnpackWorker(WorkerContext& context) {
  ResourceBytes package{nullptr, 0};
  PackageHeader header;
  if (!FindDataResource(context.module, kPackageResourceId, &package)) {
    LogLine("[error] package resource missing");
  } else if (!ReadPackageHeader(package.data, package.size, &header)) {
    LogLine("[error] bad package header");
  } else {
    LogLine("[boot] package loaded");
    InflateAndExtract(context, package, header);
    return;
  }
  PostToWindowOrThread(context.splashWindow, context.mainThread, kUnpackDoneMessage);
}

}  // namespace quillmar
