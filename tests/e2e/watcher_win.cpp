// Test-side program that runs one bootstrap under Wine and observes it from inside: every
// message box it shows (owner, caption, text, icon) is recorded and dismissed with OK, the
// splash's presence is tracked, and the exit code is reported.
//
// Usage: watcher JOB_FILE. The job file is UTF-8, one "key=value" per line:
//   exe=C:\path\to\bootstrap.exe   program to start
//   cmdline=...                    its raw command line, exactly as the program receives it
//   env=NAME=VALUE                 added to (or replacing in) the inherited environment; repeatable
//   report=C:\path\report.txt      where the observations go (UTF-8)
//   timeout_ms=120000              the run is killed and reported as timed out after this
//   close_splash=1                 post WM_CLOSE to the splash when it is first seen
//   watch_dir=C:\path              reported with each box: whether this directory exists then
//   kill_when=C:\path\file         TerminateProcess the bootstrap as soon as this file exists
//   log=C:\path\bootstrap.log      the bootstrap's log, read with close_splash
// Report lines: "splash_seen", "box_while_splash" (a box appeared while the splash existed),
// "box owner=<0|1> caption=<text> text=<text> icon=<error|warning|information|question|none>", "box_dir_present <0|1>"
// (with watch_dir), "close_during_unpack <0|1>" and "splash_outlived_unpack <0|1>" (with
// close_splash and log: whether the close request was posted before the log said "[boot] extract
// ok", and whether the log said so by the time the splash was gone: a splash that obeys the
// request is gone before the unpack ends), "killed" (with kill_when), "exit <code>" or "timeout".
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

std::wstring FromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), count);
  return wide;
}

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  int count = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), count, nullptr, nullptr);
  return narrow;
}

struct Job {
  std::wstring exe;                          // program to start
  std::wstring commandLine;                  // its raw command line
  std::vector<std::wstring> environment;     // NAME=VALUE overrides
  std::wstring report;                       // report file
  DWORD timeoutMs = 120000;                  // kill after this long
  bool closeSplash = false;                  // post WM_CLOSE to the splash when first seen
  std::wstring watchDirectory;               // directory whose presence is reported with each box
  std::wstring killWhen;                     // the bootstrap is terminated once this file exists
  std::wstring currentDirectory;             // the bootstrap's current directory; empty: the watcher's
  std::wstring log;                          // the bootstrap's log, read with close_splash
};

bool ReadJob(const wchar_t* path, Job* job) {
  FILE* file = _wfopen(path, L"rb");
  if (file == nullptr) return false;
  std::string content;
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0) content.append(chunk, got);
  fclose(file);
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    start = end + 1;
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = line.substr(0, equals);
    std::wstring value = FromUtf8(line.substr(equals + 1));
    if (key == "exe") job->exe = value;
    else if (key == "cmdline") job->commandLine = value;
    else if (key == "env") job->environment.push_back(value);
    else if (key == "report") job->report = value;
    else if (key == "timeout_ms") job->timeoutMs = static_cast<DWORD>(_wtoi(value.c_str()));
    else if (key == "close_splash") job->closeSplash = value == L"1";
    else if (key == "watch_dir") job->watchDirectory = value;
    else if (key == "kill_when") job->killWhen = value;
    else if (key == "cwd") job->currentDirectory = value;
    else if (key == "log") job->log = value;
  }
  return !job->exe.empty() && !job->report.empty();
}

// The inherited environment with the job's overrides, as a sorted double-NUL-terminated block.
std::vector<wchar_t> BuildEnvironment(const Job& job) {
  std::map<std::wstring, std::wstring> variables;  // upper-cased name -> NAME=VALUE
  auto add = [&](const std::wstring& entry) {
    size_t equals = entry.find(L'=', 1);
    if (equals == std::wstring::npos) return;
    std::wstring name = entry.substr(0, equals);
    for (wchar_t& c : name) c = static_cast<wchar_t>(towupper(c));
    variables[name] = entry;
  };
  wchar_t* block = GetEnvironmentStringsW();
  for (wchar_t* p = block; *p != 0; p += wcslen(p) + 1) add(p);
  FreeEnvironmentStringsW(block);
  for (const std::wstring& entry : job.environment) add(entry);
  std::vector<wchar_t> result;
  for (const auto& item : variables) {
    result.insert(result.end(), item.second.begin(), item.second.end());
    result.push_back(L'\0');
  }
  result.push_back(L'\0');
  return result;
}

struct Observation {
  DWORD processId;              // the bootstrap's process
  bool splashNow = false;       // a splash window exists in this round
  HWND splash = nullptr;        // that window
  std::vector<HWND> boxes;      // visible message boxes of the process in this round
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM parameter) {
  auto* seen = reinterpret_cast<Observation*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != seen->processId) return TRUE;
  wchar_t className[256] = {};
  GetClassNameW(window, className, 256);
  if (wcscmp(className, L"QuillmarBootstrapSplash") == 0) {
    seen->splashNow = true;
    seen->splash = window;
  } else if (wcscmp(className, L"#32770") == 0 && IsWindowVisible(window)) {
    seen->boxes.push_back(window);
  }
  return TRUE;
}

std::wstring WindowText(HWND window) {
  int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

// How many of the 32 x 32 pixels of `icon`, drawn over `background`, equal `shown`.
int MatchingPixels(HICON icon, COLORREF background, const std::vector<COLORREF>& shown) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 32, 32);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  RECT all = {0, 0, 32, 32};
  HBRUSH brush = CreateSolidBrush(background);
  FillRect(memory, &all, brush);
  DeleteObject(brush);
  DrawIconEx(memory, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
  int matching = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) matching += GetPixel(memory, x, y) == shown[static_cast<size_t>(y * 32 + x)];
  }
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return matching;
}

// The icon that a message box shows, told from the screen: the box's icon handle belongs to the
// other process, so the pixels on screen are compared with each system icon drawn here over the
// same background. The static control that carries the icon differs between systems.
const char* BoxIcon(HWND box) {
  HWND control = nullptr;
  for (int id : {20, 0x440}) {
    HWND candidate = GetDlgItem(box, id);
    if (candidate != nullptr && IsWindowVisible(candidate)) control = candidate;
  }
  if (control == nullptr) return "none";
  // Other runs on the same desktop put their splashes and boxes at the centre of the screen, and
  // a window shown later may lie above one that was raised before (the test display's windows
  // are unmanaged: stacking follows mapping). So one box at a time, across all watchers, is read
  // in the top left corner, which nothing else uses, and moved to the bottom right afterwards.
  HANDLE corner = CreateMutexW(nullptr, FALSE, L"Local\\QuillmarWatcherReadingCorner");
  if (corner != nullptr) WaitForSingleObject(corner, 30000);
  SetWindowPos(box, HWND_TOPMOST, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Sleep(300);
  RECT place;
  GetWindowRect(control, &place);
  HDC screen = GetDC(nullptr);
  std::vector<COLORREF> shown(32 * 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) shown[static_cast<size_t>(y * 32 + x)] = GetPixel(screen, place.left + x, place.top + y);
  }
  ReleaseDC(nullptr, screen);
  RECT boxPlace;
  GetWindowRect(box, &boxPlace);
  SetWindowPos(box, HWND_BOTTOM, GetSystemMetrics(SM_CXSCREEN) - (boxPlace.right - boxPlace.left),
               GetSystemMetrics(SM_CYSCREEN) - (boxPlace.bottom - boxPlace.top), 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  if (corner != nullptr) {
    ReleaseMutex(corner);
    CloseHandle(corner);
  }
  struct Candidate {
    const char* name;  // reported name
    int resource;      // system icon id
  };
  const Candidate candidates[] = {{"error", 32513}, {"question", 32514}, {"warning", 32515}, {"information", 32516}};
  const char* best = "none";
  int bestMatching = 32 * 32 / 2;  // a picture that matches no icon this well shows none of them
  for (const Candidate& candidate : candidates) {
    int matching = MatchingPixels(LoadIconW(nullptr, MAKEINTRESOURCEW(candidate.resource)), shown[0], shown);
    if (matching > bestMatching) {
      bestMatching = matching;
      best = candidate.name;
    }
  }
  return best;
}

// Whether the log file holds `line`; false when it cannot be read (also while it is not there).
bool LogHolds(const std::wstring& path, const char* line) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string content;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof(chunk), &got, nullptr) && got > 0) content.append(chunk, got);
  CloseHandle(file);
  return content.find(line) != std::string::npos;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Job job;
  if (argc != 2 || !ReadJob(argv[1], &job)) {
    fwprintf(stderr, L"usage: watcher JOB_FILE (with exe= and report=)\n");
    return 100;
  }
  FILE* report = _wfopen(job.report.c_str(), L"wb");
  if (report == nullptr) return 101;

  std::vector<wchar_t> environment = BuildEnvironment(job);
  std::vector<wchar_t> commandLine(job.commandLine.begin(), job.commandLine.end());
  commandLine.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(job.exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                      environment.data(), job.currentDirectory.empty() ? nullptr : job.currentDirectory.c_str(),
                      &startup, &process)) {
    fprintf(report, "start_failed %lu\n", GetLastError());
    fclose(report);
    return 102;
  }
  CloseHandle(process.hThread);

  bool splashSeen = false;
  DWORD started = GetTickCount();
  for (;;) {
    Observation seen{process.dwProcessId, false, nullptr, {}};
    EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&seen));
    if (seen.splashNow && !splashSeen) {
      splashSeen = true;
      fprintf(report, "splash_seen\n");
      if (job.closeSplash) {
        // A close request, as Alt+F4 sends it. The worker logs "[boot] extract ok" before the
        // splash is taken down, so a splash that ignores the request is still there when the
        // log says so.
        const bool duringUnpack = !LogHolds(job.log, "[boot] extract ok");
        PostMessageW(seen.splash, WM_CLOSE, 0, 0);
        while (IsWindow(seen.splash) && WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0 &&
               GetTickCount() - started <= job.timeoutMs) {
          Sleep(2);
        }
        const bool outlived = LogHolds(job.log, "[boot] extract ok");
        fprintf(report, "close_during_unpack %d\nsplash_outlived_unpack %d\n", duringUnpack ? 1 : 0, outlived ? 1 : 0);
      }
    }
    for (HWND box : seen.boxes) {
      if (seen.splashNow) fprintf(report, "box_while_splash\n");
      HWND text = GetDlgItem(box, 0xFFFF);
      const char* icon = BoxIcon(box);
      for (int attempt = 0; attempt < 3 && strcmp(icon, "none") == 0; ++attempt) icon = BoxIcon(box);
      fprintf(report, "box owner=%d caption=%s text=%s icon=%s\n", GetWindow(box, GW_OWNER) != nullptr ? 1 : 0,
              ToUtf8(WindowText(box)).c_str(), ToUtf8(text != nullptr ? WindowText(text) : L"").c_str(), icon);
      if (!job.watchDirectory.empty()) {
        DWORD attributes = GetFileAttributesW(job.watchDirectory.c_str());
        bool present = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        fprintf(report, "box_dir_present %d\n", present ? 1 : 0);
      }
      fflush(report);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      // Wait until this box is gone, so it is reported once.
      for (int i = 0; i < 200 && IsWindow(box) && IsWindowVisible(box); ++i) Sleep(10);
    }
    if (!job.killWhen.empty() && GetFileAttributesW(job.killWhen.c_str()) != INVALID_FILE_ATTRIBUTES) {
      // Killed from outside while its installer runs, as a crash or a task manager would end it.
      TerminateProcess(process.hProcess, 99);
      WaitForSingleObject(process.hProcess, INFINITE);
      fprintf(report, "killed\n");
      break;
    }
    if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) break;
    if (GetTickCount() - started > job.timeoutMs) {
      TerminateProcess(process.hProcess, 99);
      fprintf(report, "timeout\n");
      fclose(report);
      return 103;
    }
  }
  DWORD exitCode = 0;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hProcess);
  fprintf(report, "exit %lu\n", exitCode);
  fclose(report);
  return 0;
}
