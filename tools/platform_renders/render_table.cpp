// The same renders on every platform: a table of random settings, each at
// three depths through both render paths of the module, written to a file;
// and two such files compared bit for bit, render by render.
//
//   platform_renders render MODULE OUT [SETTINGS]   (SETTINGS: 300 unless given)
//   platform_renders compare A B
//   platform_renders functions OUT          (this platform's sin, cos and pow)
//   platform_renders compare-functions A B
//
// The settings come from a fixed sequence of 64-bit words (mt19937_64, whose
// words the standard fixes), turned into numbers by exact steps only, so that
// every platform renders the very same settings.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "engine/angle.h"
#include "host_runtime/host.h"
#include "host_runtime/world.h"
#include "shell/param_table.h"

namespace {

using host_runtime::Argb;
using host_runtime::Depth;
using host_runtime::World;

constexpr Depth kDepths[] = {Depth::k8, Depth::k16, Depth::k32};
constexpr char kPathNames[2][6] = {"plain", "smart"};
constexpr char kMagic[8] = {'P', 'D', 'R', 'E', 'N', 'D', '0', '1'};

struct Words {
  std::mt19937_64 engine{20261231};
  // A double in [low, high): 53 bits of a word, scaled exactly, then one
  // rounding each for the product and the sum.
  double Uniform(double low, double high) {
    return low + static_cast<double>(engine() >> 11) * 0x1p-53 * (high - low);
  }
  int Whole(int low, int high) {
    return low + static_cast<int>(engine() % static_cast<uint64_t>(high - low + 1));
  }
  // Quarter degrees in [low, high]; one time in three a whole multiple of
  // 45 degrees, as people pick them (and where libraries' sines differ most).
  PF_Fixed Degrees(int low, int high) {
    if (Whole(0, 2) == 0) return static_cast<PF_Fixed>(Whole(low / 45, high / 45)) * 45 * 65536;
    return static_cast<PF_Fixed>(Whole(low * 4, high * 4)) * (65536 / 4);
  }
};

struct Setting {
  A_long width, height;
  double distance, scale, weights[3];
  PF_Fixed direction, rotation, hue, anchorX, anchorY;
  int blend, tiling;
};

Setting RandomSetting(Words& words) {
  Setting s{};
  s.width = words.Whole(1, 64);
  s.height = words.Whole(1, 32);
  s.distance = words.Uniform(-300, 300);
  s.scale = words.Whole(0, 3) == 0 ? 100 : words.Uniform(10, 400);
  for (double& weight : s.weights) weight = words.Whole(0, 3) == 0 ? 0 : words.Uniform(-200, 200);
  s.direction = words.Degrees(-720, 720);
  s.rotation = words.Whole(0, 2) == 0 ? 0 : words.Degrees(-720, 720);
  s.hue = words.Whole(0, 2) == 0 ? 0 : words.Degrees(0, 360);
  s.anchorX = static_cast<PF_Fixed>(words.Whole(-20, 120)) << 16;
  s.anchorY = static_cast<PF_Fixed>(words.Whole(-20, 120)) << 16;
  s.blend = words.Whole(1, 2);
  s.tiling = words.Whole(1, 4);
  return s;
}

// A layer of random levels and alphas (some pixels empty, some opaque): at
// float every bit of the level's fraction set at random, so that a
// coordinate a last bit away shows wherever it can.
World Layer(const Setting& s, Depth depth, Words& words) {
  World world(s.width, s.height, depth);
  const double full = depth == Depth::k8 ? 255 : depth == Depth::k16 ? 32768 : 1.0;
  auto level = [&] {
    if (depth == Depth::k32) return words.Uniform(0, 1);
    return static_cast<double>(words.Whole(0, static_cast<int>(full)));
  };
  for (A_long y = 0; y < s.height; ++y) {
    for (A_long x = 0; x < s.width; ++x) {
      const int kind = words.Whole(0, 7);
      const double alpha = kind == 0 ? 0 : kind <= 3 ? full : level();
      world.Set(x, y, {alpha, level(), level(), level()});
    }
  }
  return world;
}

host_runtime::ParamValues Values(const host_runtime::Host& host, const host_runtime::Frame& frame,
                                 const Setting& s) {
  host_runtime::ParamValues values = host.DefaultValues(frame);
  values[kParamAnchor].u.td.x_value = s.anchorX;
  values[kParamAnchor].u.td.y_value = s.anchorY;
  values[kParamDistance].u.fs_d.value = s.distance;
  values[kParamDirection].u.ad.value = s.direction;
  values[kParamScale].u.fs_d.value = s.scale;
  values[kParamRotation].u.ad.value = s.rotation;
  values[kParamWeightRed].u.fs_d.value = s.weights[0];
  values[kParamWeightGreen].u.fs_d.value = s.weights[1];
  values[kParamWeightBlue].u.fs_d.value = s.weights[2];
  values[kParamHueShift].u.ad.value = s.hue;
  values[kParamBlendMethod].u.pd.value = s.blend;
  values[kParamTiling].u.pd.value = s.tiling;
  return values;
}

struct Render {
  int32_t setting, depth, path, width, height;
  std::vector<Argb> pixels;
};

void Fail(const std::string& why) {
  std::cerr << "platform_renders: " << why << "\n";
  std::exit(1);
}

int RenderAll(const std::string& modulePath, const std::string& outPath, int count) {
  host_runtime::Host host(modulePath);
  PF_OutData out{};
  if (host.GlobalSetup(out) != PF_Err_NONE || host.ParamsSetup(out) != PF_Err_NONE) {
    Fail("the module's setup failed");
  }
  std::ofstream file(outPath, std::ios::binary);
  file.write(kMagic, sizeof kMagic);
  Words words;
  for (int32_t n = 0; n < count; ++n) {
    const Setting s = RandomSetting(words);
    host_runtime::Frame frame;
    frame.fullWidth = s.width;
    frame.fullHeight = s.height;
    const host_runtime::ParamValues values = Values(host, frame, s);
    for (int32_t d = 0; d < 3; ++d) {
      World layer = Layer(s, kDepths[d], words);
      for (int32_t path = 0; path < 2; ++path) {
        std::unique_ptr<World> output;
        if (path == 1) {
          host_runtime::SmartResult result =
              host.RenderSmart(frame, values, layer, {0, 0, s.width, s.height}, kDepths[d]);
          if (result.preRenderErr != PF_Err_NONE || result.renderErr != PF_Err_NONE) {
            Fail("smart render " + std::to_string(n) + " failed");
          }
          output = std::move(result.output);
        } else {
          output = std::make_unique<World>(s.width, s.height, kDepths[d]);
          if (host.RenderPlain(frame, values, layer, *output) != PF_Err_NONE) {
            Fail("render " + std::to_string(n) + " failed");
          }
        }
        const int32_t head[5] = {n, d, path, output ? output->width() : 0,
                                 output ? output->height() : 0};
        file.write(reinterpret_cast<const char*>(head), sizeof head);
        for (A_long y = 0; y < head[4]; ++y) {
          for (A_long x = 0; x < head[3]; ++x) {
            const Argb pixel = output->Get(x, y);
            file.write(reinterpret_cast<const char*>(&pixel), sizeof pixel);
          }
        }
      }
    }
  }
  file.close();
  if (!file) Fail("cannot write " + outPath);
  return 0;
}

std::vector<Render> ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  char magic[sizeof kMagic];
  if (!file.read(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0) {
    Fail(path + " is no file of renders");
  }
  std::vector<Render> renders;
  int32_t head[5];
  while (file.read(reinterpret_cast<char*>(head), sizeof head)) {
    Render r{head[0], head[1], head[2], head[3], head[4], {}};
    if (r.width < 0 || r.height < 0 || r.width > 4096 || r.height > 4096)
      Fail(path + " is damaged");
    r.pixels.resize(static_cast<size_t>(r.width) * static_cast<size_t>(r.height));
    if (!file.read(reinterpret_cast<char*>(r.pixels.data()),
                   static_cast<std::streamsize>(r.pixels.size() * sizeof(Argb)))) {
      Fail(path + " ends inside a render");
    }
    renders.push_back(std::move(r));
  }
  return renders;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The standard library's results for the arguments the effect forms: sin
// and cos of every quarter degree of Direction and Hue Shift in
// [-720, 720]; of Rotation (whole degrees in [-720, 720]) times each channel
// weight from -200 % to 200 % in steps of 25 %; and Scale (whole percents
// from 10 to 400) to the power of each such weight. Written as three runs
// of doubles, sin and cos side by side.
constexpr int kFunctionKinds = 3;
constexpr char kFunctionNames[kFunctionKinds][40] = {
    "sin, cos of Direction, Hue Shift", "sin, cos of Rotation x weight", "pow of Scale, weight"};

std::vector<double> FunctionResults(int kind) {
  std::vector<double> results;
  if (kind == 0) {
    for (int quarter = -2880; quarter <= 2880; ++quarter) {
      const double angle = FixedDegreesToRadians(quarter * (65536 / 4));
      results.push_back(std::sin(angle));
      results.push_back(std::cos(angle));
    }
  } else {
    for (int weight = -200; weight <= 200; weight += 25) {
      const double w = weight / 100.0;
      if (kind == 1) {
        for (int degrees = -720; degrees <= 720; ++degrees) {
          const double rho = FixedDegreesToRadians(degrees * 65536) * w;
          results.push_back(std::sin(rho));
          results.push_back(std::cos(rho));
        }
      } else {
        for (int percent = 10; percent <= 400; ++percent) {
          results.push_back(std::pow(percent / 100.0, w));
        }
      }
    }
  }
  return results;
}

int WriteFunctions(const std::string& outPath) {
  std::ofstream file(outPath, std::ios::binary);
  for (int kind = 0; kind < kFunctionKinds; ++kind) {
    const std::vector<double> results = FunctionResults(kind);
    file.write(reinterpret_cast<const char*>(results.data()),
               static_cast<std::streamsize>(results.size() * sizeof(double)));
  }
  file.close();
  if (!file) Fail("cannot write " + outPath);
  return 0;
}

// How many results of each kind differ, and by how many units in the last
// place at most.
int CompareFunctions(const std::string& pathA, const std::string& pathB) {
  std::ifstream a(pathA, std::ios::binary), b(pathB, std::ios::binary);
  std::printf(
      "| results | count | differing | largest difference | (in units in the last place) |\n");
  std::printf("| --- | ---: | ---: | ---: | ---: |\n");
  long total = 0, differing = 0;
  for (int kind = 0; kind < kFunctionKinds; ++kind) {
    const size_t count = FunctionResults(kind).size();
    std::vector<double> x(count), y(count);
    const auto bytes = static_cast<std::streamsize>(count * sizeof(double));
    if (!a.read(reinterpret_cast<char*>(x.data()), bytes) ||
        !b.read(reinterpret_cast<char*>(y.data()), bytes)) {
      Fail("a file of results ends early");
    }
    long kindDiffering = 0;
    int64_t largest = 0;
    double largestGap = 0;
    for (size_t i = 0; i < count; ++i) {
      if (SameBits(x[i], y[i])) continue;
      ++kindDiffering;
      const double gap = std::fabs(x[i] - y[i]);
      if (!(gap <= largestGap)) largestGap = gap;
      int64_t u, v;
      std::memcpy(&u, &x[i], sizeof u);
      std::memcpy(&v, &y[i], sizeof v);
      // Same sign (the results differ by a few units): the gap of the bit
      // patterns is the gap in units in the last place.
      const int64_t units = (u ^ v) < 0 ? INT64_MAX : (u > v ? u - v : v - u);
      if (units > largest) largest = units;
    }
    total += static_cast<long>(count);
    differing += kindDiffering;
    std::printf("| %s | %zu | %ld | %.3g | %lld |\n", kFunctionNames[kind], count, kindDiffering,
                largestGap, static_cast<long long>(largest));
  }
  std::printf("%ld of %ld results differ\n", differing, total);
  return 0;
}

// One line per depth and path: renders compared, renders that differ,
// pixels that differ, the largest difference of a component (in the
// depth's levels; at float in units of 1.0). Then each differing render.
int Compare(const std::string& pathA, const std::string& pathB) {
  const std::vector<Render> a = ReadAll(pathA), b = ReadAll(pathB);
  if (a.size() != b.size()) Fail("the files hold different numbers of renders");
  struct Tally {
    int renders = 0, differing = 0;
    long pixels = 0, differingPixels = 0;
    double largest = 0;
  } tally[3][2];
  std::vector<std::string> details;
  for (size_t i = 0; i < a.size(); ++i) {
    const Render& x = a[i];
    const Render& y = b[i];
    if (x.setting != y.setting || x.depth != y.depth || x.path != y.path) {
      Fail("the files hold different renders");
    }
    if (x.depth < 0 || x.depth > 2 || x.path < 0 || x.path > 1) Fail("unknown depth or path");
    Tally& t = tally[x.depth][x.path];
    ++t.renders;
    t.pixels += static_cast<long>(x.pixels.size());
    if (x.width != y.width || x.height != y.height) {
      ++t.differing;
      details.push_back("setting " + std::to_string(x.setting) + ": output sizes differ");
      continue;
    }
    long differing = 0;
    double largest = 0;
    for (size_t p = 0; p < x.pixels.size(); ++p) {
      const Argb& u = x.pixels[p];
      const Argb& v = y.pixels[p];
      const double du[4] = {u.alpha, u.red, u.green, u.blue};
      const double dv[4] = {v.alpha, v.red, v.green, v.blue};
      bool differs = false;
      for (int c = 0; c < 4; ++c) {
        if (SameBits(du[c], dv[c])) continue;
        differs = true;
        const double gap = du[c] > dv[c] ? du[c] - dv[c] : dv[c] - du[c];
        if (!(gap <= largest)) largest = gap;  // a NaN on one side counts as largest
      }
      differing += differs;
    }
    if (differing) {
      ++t.differing;
      t.differingPixels += differing;
      if (!(largest <= t.largest)) t.largest = largest;
      char line[160];
      std::snprintf(line, sizeof line, "setting %d, %d-bit, %s: %ld of %zu pixels, largest %.9g",
                    x.setting, 8 << x.depth, kPathNames[x.path], differing, x.pixels.size(),
                    largest);
      details.push_back(line);
    }
  }
  std::printf(
      "| depth | path | renders | differing renders | differing pixels | largest difference |\n");
  std::printf("| --- | --- | ---: | ---: | ---: | ---: |\n");
  int differingRenders = 0;
  for (int d = 0; d < 3; ++d) {
    for (int path = 0; path < 2; ++path) {
      const Tally& t = tally[d][path];
      differingRenders += t.differing;
      std::printf("| %d-bit | %s | %d | %d | %ld of %ld | %.9g |\n", 8 << d, kPathNames[path],
                  t.renders, t.differing, t.differingPixels, t.pixels, t.largest);
    }
  }
  for (const std::string& line : details) std::printf("%s\n", line.c_str());
  std::printf("%d of %zu renders differ\n", differingRenders, a.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "render" && (argc == 4 || argc == 5)) {
      const int count = argc == 5 ? std::atoi(argv[4]) : 300;
      if (count < 1 || count > 100000) Fail("SETTINGS must be a whole number from 1 to 100000");
      return RenderAll(argv[2], argv[3], count);
    }
    if (mode == "compare" && argc == 4) return Compare(argv[2], argv[3]);
    if (mode == "functions" && argc == 3) return WriteFunctions(argv[2]);
    if (mode == "compare-functions" && argc == 4) return CompareFunctions(argv[2], argv[3]);
  } catch (const std::exception& e) {
    Fail(e.what());
  }
  std::cerr << "usage: platform_renders render MODULE OUT [SETTINGS] | compare A B |"
               " functions OUT | compare-functions A B\n";
  return 2;
}
