#include "platform/log_stream.h"

#include <windows.h>

#include <cstring>

#include "platform/system_path_win.h"

namespace quillmar {
namespace {

// Whether the open file is a plain file with one name whose first bytes `isEarlierLog` accepts.
bool HoldsEarlierLog(HANDLE file, bool (*isEarlierLog)(const std::string&)) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info) || GetFileType(file) != FILE_TYPE_DISK) return false;
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  if (info.nNumberOfLinks != 1) return false;  // a second name may lead to anybody's file
  std::string content(kLogInspectionLimit + 1, '\0');
  DWORD got = 0;
  if (!ReadFile(file, content.data(), static_cast<DWORD>(content.size()), &got, nullptr)) return false;
  content.resize(got);
  return isEarlierLog(content);
}

}  // namespace

LogOpenResult OpenLogStream(const WideString& path, bool (*isEarlierLog)(const std::string& content),
                            LogStream* stream) {
  std::wstring name = ToSystemPath(path);
  // Shared for reading only: a second run that wants to write this log is refused while we run.
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    *stream = LogStream(file);
    return LogOpenResult::kOpened;
  }
  DWORD error = GetLastError();
  if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return LogOpenResult::kRefused;
  file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_SHARING_VIOLATION ? LogOpenResult::kHeld : LogOpenResult::kRefused;
  }
  if (!HoldsEarlierLog(file, isEarlierLog) || SetFilePointer(file, 0, nullptr, FILE_BEGIN) != 0 ||
      !SetEndOfFile(file)) {
    CloseHandle(file);
    return LogOpenResult::kRefused;
  }
  *stream = LogStream(file);
  return LogOpenResult::kOpened;
}

bool RemoveEarlierLog(const WideString& path, bool (*isEarlierLog)(const std::string& content)) {
  std::wstring name = ToSystemPath(path);
  // DELETE access, shared for reading only: refused while a run still writes the log.
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool removed = false;
  if (HoldsEarlierLog(file, isEarlierLog)) {
    FILE_DISPOSITION_INFO disposition = {TRUE};
    removed = SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition)) != 0;
  }
  CloseHandle(file);
  return removed;
}

void CloseLogStream(LogStream stream) {
  if (stream) CloseHandle(static_cast<HANDLE>(stream.value));
}

void WriteLogStreamLine(LogStream stream, const char* text) {
#ifdef QUILLMAR_BENCH_LOG_STAMPS
  // Benchmark builds only: the wall-clock time (seconds since 1970, in microseconds) before each
  // line, so a run's phases can be told apart. The product's lines carry no time.
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  unsigned long long micros = ticks / 10 - 11644473600ull * 1000000ull;
  char stamp[32];
  int stampLength = wsprintfA(stamp, "%lu.%06lu ", static_cast<unsigned long>(micros / 1000000),
                              static_cast<unsigned long>(micros % 1000000));
  DWORD stampWritten = 0;
  WriteFile(static_cast<HANDLE>(stream.value), stamp, static_cast<DWORD>(stampLength), &stampWritten, nullptr);
#endif
  LogLineBytes line;
  ComposeLogLine(text, &line);
  for (int part = 0; part < line.partCount; ++part) {
    DWORD written = 0;
    WriteFile(static_cast<HANDLE>(stream.value), line.parts[part].data, static_cast<DWORD>(line.parts[part].size), &written,
              nullptr);
  }
}

}  // namespace quillmar
