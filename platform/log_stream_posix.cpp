#include "platform/log_stream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/descriptor_handle_posix.h"
#include "platform/posix_path.h"

namespace quillmar {
namespace {

bool HoldsEarlierLog(int descriptor, bool (*isEarlierLog)(const std::string&)) {
  struct stat info;
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (info.st_nlink != 1) return false;  // a second name may lead to anybody's file
  std::string content(kLogInspectionLimit + 1, '\0');
  size_t got = 0;
  while (got < content.size()) {
    ssize_t done = read(descriptor, content.data() + got, content.size() - got);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return false;
    if (done == 0) break;
    got += static_cast<size_t>(done);
  }
  content.resize(got);
  return isEarlierLog(content);
}

}  // namespace

LogOpenResult OpenLogStream(const WideString& path, bool (*isEarlierLog)(const std::string& content),
                            LogStream* stream) {
  std::string native = ToNativePath(path);
  // The flock stands for Windows' share mode: a second run that wants this log sees it held.
  int descriptor = open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (descriptor >= 0) {
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
      close(descriptor);  // another run opened the new file first and writes it
      return LogOpenResult::kHeld;
    }
    *stream = HandleOfDescriptor<LogStream>(descriptor);
    return LogOpenResult::kOpened;
  }
  if (errno != EEXIST) return LogOpenResult::kRefused;
  // O_NONBLOCK: a FIFO planted at the name must not stall the open.
  descriptor = open(native.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return LogOpenResult::kRefused;
  if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    close(descriptor);
    return LogOpenResult::kHeld;
  }
  if (!HoldsEarlierLog(descriptor, isEarlierLog) || ftruncate(descriptor, 0) != 0 || lseek(descriptor, 0, SEEK_SET) != 0) {
    close(descriptor);
    return LogOpenResult::kRefused;
  }
  *stream = HandleOfDescriptor<LogStream>(descriptor);
  return LogOpenResult::kOpened;
}

bool RemoveEarlierLog(const WideString& path, bool (*isEarlierLog)(const std::string& content)) {
  std::string native = ToNativePath(path);
  int descriptor = open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return false;
  bool removed = false;
  struct stat opened;
  struct stat named;
  if (flock(descriptor, LOCK_EX | LOCK_NB) == 0 && HoldsEarlierLog(descriptor, isEarlierLog) &&
      fstat(descriptor, &opened) == 0 && lstat(native.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
      opened.st_ino == named.st_ino) {
    removed = unlink(native.c_str()) == 0;
  }
  close(descriptor);
  return removed;
}

void CloseLogStream(LogStream stream) {
  if (stream) close(DescriptorOf(stream));
}

void WriteLogStreamLine(LogStream stream, const char* text) {
#ifdef QUILLMAR_BENCH_LOG_STAMPS
  // Benchmark builds only: the wall-clock time (seconds since 1970, in microseconds) before each
  // line, so a run's phases can be told apart. The product's lines carry no time.
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  char stamp[32];
  int stampLength = std::snprintf(stamp, sizeof(stamp), "%lld.%06ld ", static_cast<long long>(now.tv_sec), now.tv_nsec / 1000);
  ssize_t ignoredStamp = write(DescriptorOf(stream), stamp, stampLength);
  (void)ignoredStamp;
#endif
  LogLineBytes line;
  ComposeLogLine(text, &line);
  int descriptor = DescriptorOf(stream);
  for (int part = 0; part < line.partCount; ++part) {
    ssize_t ignored = write(descriptor, line.parts[part].data, line.parts[part].size);
    (void)ignored;
  }
}

}  // namespace quillmar
