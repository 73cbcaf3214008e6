/*
 * Makes test clips, runs outside programs on them and reads back the frames they wrote. Frames
 * travel as headerless raw RGBA or as PNG, so readers must be given the frame size. Every program
 * goes through RunProgram, which blocks until the child ends or its limit passes and keeps its
 * output in a log. The fixture's SetUp makes the folder behind Path and sets the environment those
 * children inherit, so it must come before any run.
 */
#include "host_run.h"

#include <OpenImageIO/imageio.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace frei0r_hosts {

// Both sizes must be at least 2, since the gradients divide by width - 1 and height - 1; they run
// from 0 at the first column or row to 255 at the last.
Clip MakeClip(int width, int height, int frameCount) {
  Clip clip{width, height, {}};
  for (int n = 0; n < frameCount; ++n) {
    Rgba frame;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        frame.push_back(static_cast<std::uint8_t>(x * 255 / (width - 1)));
        frame.push_back(static_cast<std::uint8_t>(y * 255 / (height - 1)));
        // The cast keeps the low eight bits, so the blue ramp wraps in later frames: n = 7 at x =
        // 0 gives 280, stored as 24.
        frame.push_back(static_cast<std::uint8_t>((x + y) % 7 == 0 ? 255 : 40 * n + 17 * x % 64));
        // Holes are 4x4 blocks on diagonals that move with n; they keep their colour under alpha
        // 0. Elsewhere alpha stays within 56 to 255.
        const bool hole = (x / 4 + y / 4 + n) % 5 == 0;
        frame.push_back(static_cast<std::uint8_t>(hole ? 0 : 255 - (x * 3 + y * 5 + n * 30) % 200));
      }
    }
    clip.frames.push_back(std::move(frame));
  }
  return clip;
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // An empty PATH entry means the current folder.
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

int RunProgram(const std::vector<std::string>& args, const std::string& log,
               std::chrono::seconds limit) {
  // The spawn call wants writable strings, so argv points into this copy, which must outlive the
  // call.
  std::vector<std::string> words = args;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // -1 also stands for a program that could not be started.
  if (logFd < 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, logFd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, logFd, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // A run with a time limit gets a process group of its own, so that ending
  // it ends the programs it started too.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (limit.count() > 0) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  int code = -1;
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) == 0) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    bool ranOut = false;
    if (limit.count() > 0) {
      while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
          // The negative pid signals the whole group, whose id equals the child's pid because the
          // group was set to 0 above.
          kill(-pid, SIGKILL);
          ranOut = true;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    // When the polling loop saw the child end, it has already collected the status; waiting again
    // would find no child. A killed child still has to be reaped here.
    if (limit.count() <= 0 || ranOut) waitpid(pid, &status, 0);
    code = ranOut              ? kRanOutOfTime
           : WIFEXITED(status) ? WEXITSTATUS(status)
                               : 128 + WTERMSIG(status);
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(logFd);
  return code;
}

void WriteRaw(const std::string& path, const Clip& clip) {
  std::ofstream file(path, std::ios::binary);
  for (const Rgba& frame : clip.frames) {
    file.write(reinterpret_cast<const char*>(frame.data()),
               static_cast<std::streamsize>(frame.size()));
  }
}

std::vector<Rgba> ReadRaw(const std::string& path, int width, int height, std::string& error) {
  const std::string bytes = FileText(path);
  const size_t frameBytes = static_cast<size_t>(width) * height * 4;
  std::vector<Rgba> frames;
  // A 48x30 frame takes 5760 bytes. An empty or absent file passes as no frames without an error,
  // so callers check the count.
  if (bytes.size() % frameBytes != 0) {
    error = path + " holds " + std::to_string(bytes.size()) + " bytes, not whole frames";
    return frames;
  }
  for (size_t at = 0; at < bytes.size(); at += frameBytes) {
    frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + frameBytes));
  }
  return frames;
}

bool WritePng(const std::string& path, int width, int height, const Rgba& frame) {
  std::unique_ptr<OIIO::ImageOutput> out = OIIO::ImageOutput::create(path);
  if (!out) return false;
  OIIO::ImageSpec spec(width, height, 4, OIIO::TypeDesc::UINT8);
  spec.alpha_channel = 3;
  // Marks the colours as not multiplied by alpha, so OpenImageIO leaves them as they are; ReadPng
  // asks for the same, or colour under alpha 0 would be lost.
  spec.attribute("oiio:UnassociatedAlpha", 1);
  return out->open(path, spec) && out->write_image(OIIO::TypeDesc::UINT8, frame.data()) &&
         out->close();
}

bool ReadPng(const std::string& path, int width, int height, Rgba& frame, std::string& error) {
  OIIO::ImageSpec config;
  config.attribute("oiio:UnassociatedAlpha", 1);
  std::unique_ptr<OIIO::ImageInput> in = OIIO::ImageInput::open(path, &config);
  if (!in) {
    error = "cannot read " + path + ": " + OIIO::geterror();
    return false;
  }
  const OIIO::ImageSpec& spec = in->spec();
  if (spec.width != width || spec.height != height || spec.nchannels != 4 ||
      spec.format != OIIO::TypeDesc::UINT8) {
    error = path + " is not a " + std::to_string(width) + "x" + std::to_string(height) +
            " 8-bit RGBA image";
    return false;
  }
  frame.assign(static_cast<size_t>(width) * height * 4, 0);
  return in->read_image(0, 0, 0, 4, OIIO::TypeDesc::UINT8, frame.data());
}

std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void HostScratchTest::SetUp() {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/prismdrifter-hosts-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dir_ = pattern;
  setenv("FREI0R_PATH", PRISMDRIFTER_FREI0R_DIR, 1);
}

void HostScratchTest::TearDown() {
  if (!HasFailure())
    RunProgram({"rm", "-rf", dir_}, "/dev/null");
  else
    std::printf("scratch folder kept: %s\n", dir_.c_str());
}

}  // namespace frei0r_hosts
