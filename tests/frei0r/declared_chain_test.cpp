// Every front end of the frei0r filter shows each number parameter as the
// module declares it (as `prismdrifter describe --json` reports it): the
// filter's own 0..1 mapping, Kdenlive's description and Shotcut's controls and
// keyframe curves. The preview page's share is in the browser test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>

#include "controls.h"

namespace prismdrifter_frei0r {
namespace {

using Json = nlohmann::json;
using Attributes = std::map<std::string, std::string>;

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Json Described() {
  std::FILE* pipe = popen((std::string(PRISMDRIFTER_CLI_PATH) + " describe --json").c_str(), "r");
  std::string out;
  char buffer[4096];
  for (size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, n);
  EXPECT_TRUE(pipe && pclose(pipe) == 0);
  return Json::parse(out);
}

// name -> attributes, for every element (or QML object) `pattern` matches:
// its first group the name, its second the text holding `key="v"` or `key: v`.
std::map<std::string, Attributes> Elements(const std::string& text, const std::regex& pattern,
                                           const std::regex& attribute) {
  std::map<std::string, Attributes> found;
  for (std::sregex_iterator e(text.begin(), text.end(), pattern), end; e != end; ++e) {
    const std::string body = (*e)[2];
    Attributes& attributes = found[(*e)[1]];
    for (std::sregex_iterator a(body.begin(), body.end(), attribute); a != end; ++a) {
      attributes[(*a)[1]] = (*a)[2];
    }
  }
  return found;
}

double NumberIn(const Attributes& attributes, const std::string& key, double otherwise = NAN) {
  auto it = attributes.find(key);
  return it == attributes.end() ? otherwise : std::stod(it->second);
}

std::string Trimmed(std::string text) {
  if (!text.empty() && text.front() == '\'') text = text.substr(1, text.size() - 2);
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

TEST(DeclaredChain, EveryNumberParameterIsShownAsTheModuleDeclaresIt) {
  const std::string source = PRISMDRIFTER_SOURCE_DIR;
  const auto kdenlive =
      Elements(FileText(source + "/frei0r/kdenlive/frei0r_prismdrifter.xml"),
               std::regex("<parameter type=\"animated\" name=\"([^\"]+)\"([^>]*)>"),
               std::regex("(\\w+)=\"([^\"]*)\""));
  const auto shotcut = Elements(FileText(source + "/frei0r/shotcut/prismdrifter/ui.qml"),
                                std::regex("\\{ property: '([^']+)'([^}]*)\\}"),
                                std::regex("(\\w+): ('[^']*'|[^,]+)"));
  const auto curves = Elements(FileText(source + "/frei0r/shotcut/prismdrifter/meta.qml"),
                               std::regex("Parameter \\{[^}]*property: '([^']+)'([^}]*)\\}"),
                               std::regex("(\\w+): ([-0-9.e]+)"));

  // The filter's mapping, as it stores values into the module's parameters.
  host_runtime::Host host(PRISMDRIFTER_MODULE_PATH);
  PF_OutData out{};
  ASSERT_EQ(host.GlobalSetup(out), PF_Err_NONE);
  ASSERT_EQ(host.ParamsSetup(out), PF_Err_NONE);
  host_runtime::Frame frame;
  const host_runtime::ParamValues declared = host.DefaultValues(frame);
  ControlTargets targets{};
  std::string missing;
  ASSERT_TRUE(FindControlTargets(host.AddedParams(), targets, missing)) << missing;
  auto stored = [&](int control, double x) {
    ControlValues values = DefaultControlValues();
    SetNumber(values, control, x);
    host_runtime::ParamValues params = declared;
    ApplyControls(values, targets, frame.fullWidth, frame.fullHeight, params);
    const PF_ParamDef& param = params[targets[control]];
    return param.param_type == PF_Param_ANGLE ? param.u.ad.value / 65536.0 : param.u.fs_d.value;
  };

  const Json described = Described();
  int checked = 0;
  for (const Json& param : described.at("params")) {
    const int type = param["type"];
    if (type != PF_Param_FLOAT_SLIDER && type != PF_Param_ANGLE) continue;
    const std::string name = param["name"];
    SCOPED_TRACE(name);
    const bool angle = type == PF_Param_ANGLE;
    const double sliderMin = param["slider_min"], sliderMax = param["slider_max"];
    // What an editor lets one set: all a float slider accepts; an angle's span.
    const double low = angle ? sliderMin : param["valid_min"].get<double>();
    const double high = angle ? sliderMax : param["valid_max"].get<double>();
    const double dephault =
        angle ? param["default"].get<double>() / 65536 : param["default"].get<double>();
    const std::string unit = param["unit"];
    const int precision = param["precision"];

    int control = -1;
    for (int i = 0; i < kControlCount; ++i) {
      if (Controls()[i].effectParam == name) control = i;
    }
    ASSERT_GE(control, 0);
    // 0..1 spans the slider, widened to take in zero for a slider; an angle's is one turn.
    const double offset = angle ? 0.0 : std::min(0.0, sliderMin);
    const double span = angle ? 360.0 : sliderMax - offset;
    // and what it gives is kept to what the module accepts (Scale 0 % is 10 %).
    EXPECT_EQ(stored(control, 0.0), std::clamp(offset, low, high));
    EXPECT_EQ(stored(control, 1.0), std::clamp(offset + span, low, high));
    EXPECT_EQ(stored(control, Controls()[control].dephault), dephault);

    ASSERT_TRUE(kdenlive.count(name));
    const Attributes& k = kdenlive.at(name);
    EXPECT_EQ(NumberIn(k, "min"), low);
    EXPECT_EQ(NumberIn(k, "max"), high);
    EXPECT_EQ(NumberIn(k, "factor"), span);
    EXPECT_EQ(NumberIn(k, "offset", 0.0), offset);
    EXPECT_EQ(offset + NumberIn(k, "default") * span, dephault);
    EXPECT_EQ(Trimmed(k.at("suffix")), unit);
    EXPECT_EQ(NumberIn(k, "decimals"), precision);

    ASSERT_TRUE(shotcut.count(name));
    const Attributes& s = shotcut.at(name);
    EXPECT_EQ(NumberIn(s, "minimum"), low);
    EXPECT_EQ(NumberIn(s, "maximum"), high);
    EXPECT_EQ(NumberIn(s, "offset"), offset);
    EXPECT_EQ(NumberIn(s, "span"), span);
    EXPECT_EQ(offset + NumberIn(s, "fraction") * span, dephault);
    EXPECT_EQ(Trimmed(s.at("suffix")), unit);
    EXPECT_EQ(NumberIn(s, "decimals"), precision);

    ASSERT_TRUE(curves.count(name));
    EXPECT_EQ(offset + NumberIn(curves.at(name), "minimum") * span, sliderMin);
    EXPECT_EQ(offset + NumberIn(curves.at(name), "maximum") * span, sliderMax);
    ++checked;
  }
  EXPECT_GT(checked, 0) << "describe --json listed no number parameter";
}

}  // namespace
}  // namespace prismdrifter_frei0r
