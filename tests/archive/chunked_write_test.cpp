#include "archive/chunked_write.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillmar {
namespace {

// One write request as the loop made it.
struct Request {
  std::uint64_t offset;  // from the start of the data
  std::uint32_t count;   // bytes asked for
};

// A stand-in for the platform's write call: records every request, and writes at most
// `limit` bytes of each (all of it when `limit` is 0), or `fixed` bytes when that is set.
struct RecordingWriter {
  const std::uint8_t* base = nullptr;
  std::uint32_t limit = 0;
  bool useFixed = false;
  std::uint32_t fixed = 0;
  int failAtCall = 0;  // 1-based; 0: never fail
  std::vector<Request> requests;
  std::uint64_t bytesWritten = 0;

  WriteCall Call() { return WriteCall{Write, this}; }

  static bool Write(void* context, const std::uint8_t* data, std::uint32_t count, std::uint32_t* written) {
    RecordingWriter& writer = *static_cast<RecordingWriter*>(context);
    EXPECT_EQ(*written, 0u) << "the written count is set to 0 before each call";
    writer.requests.push_back({static_cast<std::uint64_t>(data - writer.base), count});
    if (static_cast<int>(writer.requests.size()) == writer.failAtCall) return false;
    std::uint32_t done = writer.useFixed ? writer.fixed : (writer.limit != 0 && count > writer.limit ? writer.limit : count);
    *written = done;
    writer.bytesWritten += done;
    return true;
  }
};

constexpr std::uint32_t kMiB = 1024 * 1024;

TEST(ChunkedWrite, TwoAndAHalfMebibytesGoOutInOneOneAndAHalf) {
  std::vector<std::uint8_t> data(5 * kMiB / 2);
  RecordingWriter writer;
  writer.base = data.data();
  ASSERT_TRUE(WriteInChunks(data.data(), data.size(), writer.Call()));
  ASSERT_EQ(writer.requests.size(), 3u);
  EXPECT_EQ(writer.requests[0].offset, 0u);
  EXPECT_EQ(writer.requests[0].count, kMiB);
  EXPECT_EQ(writer.requests[1].offset, kMiB);
  EXPECT_EQ(writer.requests[1].count, kMiB);
  EXPECT_EQ(writer.requests[2].offset, 2u * kMiB);
  EXPECT_EQ(writer.requests[2].count, kMiB / 2);
}

TEST(ChunkedWrite, NextRequestIsAtMostOneChunk) {
  EXPECT_EQ(NextWriteRequest(1), 1u);
  EXPECT_EQ(NextWriteRequest(kWriteChunkSize - 1), kWriteChunkSize - 1);
  EXPECT_EQ(NextWriteRequest(kWriteChunkSize), kWriteChunkSize);
  EXPECT_EQ(NextWriteRequest(0xFFFFFFFFull), kWriteChunkSize);
  EXPECT_EQ(kWriteChunkSize, 0x100000u);
}

TEST(ChunkedWrite, ShortWritesContinueWithTheRest) {
  std::vector<std::uint8_t> data(kMiB + 1000);
  RecordingWriter writer;
  writer.base = data.data();
  writer.limit = 300000;
  ASSERT_TRUE(WriteInChunks(data.data(), data.size(), writer.Call()));
  EXPECT_EQ(writer.bytesWritten, data.size());
  std::uint64_t expectedOffset = 0;
  for (const Request& r : writer.requests) {
    EXPECT_EQ(r.offset, expectedOffset);
    EXPECT_EQ(r.count, NextWriteRequest(data.size() - expectedOffset));
    expectedOffset += r.count > writer.limit ? writer.limit : r.count;
  }
  EXPECT_EQ(writer.requests.size(), 4u);
}

TEST(ChunkedWrite, NothingToWriteMakesNoCall) {
  RecordingWriter writer;
  std::uint8_t byte = 0;
  writer.base = &byte;
  EXPECT_TRUE(WriteInChunks(&byte, 0, writer.Call()));
  EXPECT_TRUE(writer.requests.empty());
}

TEST(ChunkedWrite, FailedCallFailsTheWrite) {
  std::vector<std::uint8_t> data(3 * kMiB);
  RecordingWriter writer;
  writer.base = data.data();
  writer.failAtCall = 2;
  EXPECT_FALSE(WriteInChunks(data.data(), data.size(), writer.Call()));
  EXPECT_EQ(writer.requests.size(), 2u);
}

// A call that reports success with nothing written would repeat forever.
TEST(ChunkedWrite, SuccessWithNothingWrittenFailsAtOnce) {
  std::vector<std::uint8_t> data(10);
  RecordingWriter writer;
  writer.base = data.data();
  writer.useFixed = true;
  writer.fixed = 0;
  EXPECT_FALSE(WriteInChunks(data.data(), data.size(), writer.Call()));
  EXPECT_EQ(writer.requests.size(), 1u);
}

// A call that claims more than it was asked would move the loop past the data.
TEST(ChunkedWrite, MoreWrittenThanAskedFails) {
  std::vector<std::uint8_t> data(10);
  RecordingWriter writer;
  writer.base = data.data();
  writer.useFixed = true;
  writer.fixed = 11;
  EXPECT_FALSE(WriteInChunks(data.data(), data.size(), writer.Call()));
  EXPECT_EQ(writer.requests.size(), 1u);
}

}  // namespace
}  // namespace quillmar
