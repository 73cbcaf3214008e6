// The Python module `prismdrifter`: render(), Effect, describe() and
// __version__, on numpy arrays, through the host runtime.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <atomic>
#include <climits>
#include <memory>
#include <stdexcept>

#include "array_in.h"
#include "array_out.h"
#include "common/errors.h"
#include "effect_state.h"
#include "interruptible_call.h"
#include "module/describe_output.h"
#include "module_location.h"
#include "parameter_doc.h"
#include "python_values.h"
#include "render/frame_making.h"

namespace py = pybind11;

namespace prismdrifter_python {
namespace {

using host_runtime::Depth;

// Undoes OwnDepth except for half: a float16 image comes back as float16 by default, but as
// float32 when a 32-bit depth is asked for.
SampleType TypeOfDepth(Depth depth) {
  if (depth == Depth::k8) return SampleType::kUint8;
  if (depth == Depth::k16) return SampleType::kUint16;
  return SampleType::kFloat;
}

// Reads Python objects, so it needs the interpreter lock. The names are matched to the module's
// parameters later, by Apply or ResolveParams.
std::vector<prismdrifter::ParamSetting> ConstantSettings(const py::kwargs& params) {
  std::vector<prismdrifter::ParamSetting> settings;
  for (auto [keyword, value] : params) {
    settings.push_back(ConstantSetting(TextOf(keyword, "a parameter's name"), value));
  }
  return settings;
}

// The render of the command for a file of these samples with these settings:
// the same depth, layer, frame, stored values and keys, path and region. The
// module is set up and renders on a thread of its own, without the
// interpreter lock; Ctrl-C aborts the render and raises KeyboardInterrupt.
py::array RenderArray(EffectState& state, const std::vector<prismdrifter::ParamSetting>& settings,
                      bool anyKeys, const py::array& image, const RenderChoices& choices) {
  // The image is checked on the calling thread, under the lock, before a module is borrowed or a
  // thread started, so a bad array costs neither.
  const ArrayView view = ViewOf(image);
  CheckArraySize(view, choices.options.maxPixels);
  // Keys have no value without a time to interpolate at, while constants do not depend on one.
  if (anyKeys && !choices.frame) {
    throw py::value_error(
        "keys (set_keys) need frame= to say which frame to render (one still: frame=N)");
  }
  const prismdrifter::RenderOptions& options = choices.options;
  const Depth depth = options.depth ? static_cast<Depth>(*options.depth) : OwnDepth(view.type);
  const SampleType outputType = options.depth ? TypeOfDepth(depth) : view.type;
  // The channel count travels with the world because the alpha scan behind it runs on the render's
  // thread, where other Python threads need not wait for it.
  struct Rendered {
    std::unique_ptr<host_runtime::World> world;
    int channels = 0;
  };
  // Capturing by reference works because CallInterruptibly does not return or throw before this
  // has ended. The body runs without the interpreter lock, so it must not touch Python objects; it
  // reads the pixels through `view`, whose memory `image` keeps alive meanwhile.
  auto render = [&](std::shared_ptr<std::atomic<bool>> abortRequest) {
    HeldModule held(state);
    host_runtime::Host& host = *held.setup().host;
    // The module goes back to be used again: without this render's request.
    struct AbortRequestScope {
      host_runtime::Host& host;
      // `scope` is declared after `held`, so this runs before the module returns to the pool, also
      // when a step below throws.
      ~AbortRequestScope() { host.settings.abortRequest.reset(); }
    } scope{host};
    host.settings.abortRequest = std::move(abortRequest);
    prismdrifter::LayerToRender prepared =
        prismdrifter::PrepareLayer(ToWorld(view, depth), options);
    host_runtime::Frame frame = prepared.frame;
    if (choices.frame) {
      // Multiplied in 64 bits so that the limit can be tested before narrowing. With a timeStep of
      // 1001, frame 2145338 gives 2147483338 and passes, while frame 2145339 gives 2147484339 and
      // is refused.
      const int64_t time = static_cast<int64_t>(*choices.frame) * choices.rate.timeStep;
      if (time > INT32_MAX) {
        throw prismdrifter::UsageError("frame " + std::to_string(*choices.frame) +
                                       " lies past the host's 32-bit time at this fps");
      }
      frame.currentTime = static_cast<A_long>(time);
      frame.timeStep = choices.rate.timeStep;
      frame.timeScale = choices.rate.timeScale;
    }
    // Comes after the frame's time is set, since keyed parameters take their values at that time.
    const prismdrifter::FrameParams params =
        prismdrifter::ResolveParams(host, settings, frame, choices.rate);
    // Set for each render, because a host from the pool still carries the thread count of the
    // render before.
    host.settings.threads = options.threads;
    Rendered rendered;
    rendered.world = prismdrifter::RenderLayer(host, frame, params.values, *prepared.layer, options,
                                               params.keys);
    // The source layer is no longer needed, so its memory is freed before the output array is
    // allocated.
    prepared.layer.reset();
    rendered.channels = OutputChannels(*rendered.world, view.channels);
    return rendered;
  };
  const Rendered rendered = CallInterruptibly(render);
  // Back on the calling thread with the lock held, as making a numpy array requires.
  return ToArray(*rendered.world, outputType, rendered.channels);
}

// What Python sees of an Effect.
struct Effect {
  // Held by pointer because an Effect is moved into its Python object, while EffectState contains
  // a mutex and cannot be moved.
  std::shared_ptr<EffectState> state;
};

const char kModuleDoc[] = R"(QZ Prismdrifter on numpy arrays.

render(image, *, depth=None, path="smart", downsample=None, region=None,
       threads=None, max_pixels=None, **params) -> a new array
Effect(**params): settings and a loaded module for many renders; keys with
    effect.set_keys(NAME, {FRAME: VALUE, ...}); effect.render(image, frame=N).
describe() -> the module's description, as `prismdrifter describe --json`.

Images are H x W x 3 or H x W x 4 arrays of uint8, uint16, float16 or float32
with straight alpha and any strides, of at most max_pixels pixels (default
67108864, as the command's --max-pixels). Parameters are named as describe() names
them, with _ for spaces (Weight_Red=150), in the units of the command's
--set. The output has the input's sample type (or the type of `depth`) and
its channels; an RGB image gains alpha where the render leaves pixels less
than fully opaque, as the command's output file does.)";

}  // namespace
}  // namespace prismdrifter_python

PYBIND11_MODULE(prismdrifter, m) {
  using namespace prismdrifter_python;
  m.doc() = std::string(kModuleDoc) + "\n\n" + ParameterDoc();
  // Made once; the binding keeps a pointer to the text.
  static const std::string effectDoc =
      "Effect(**params): parameters by name, _ for spaces, as render() takes them.\n\n" +
      ParameterDoc();
  m.attr("__version__") = PRISMDRIFTER_VERSION;

  // An exception that matches no clause leaves this function again, which is how pybind11 hands it
  // on to the next translator.
  py::register_exception_translator([](std::exception_ptr error) {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const prismdrifter::UsageError& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const prismdrifter::ModuleError& e) {
      PyErr_SetString(PyExc_RuntimeError, e.what());
    } catch (const std::invalid_argument& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    }
  });

  py::class_<Effect>(m, "Effect",
                     "Settings and a loaded module for many renders; safe to share between "
                     "threads, which render in parallel.")
      .def(py::init([](const py::kwargs& params) {
             // A bad parameter throws here, so no Effect object comes into being. Without
             // parameters Apply returns at once, and loading the module is left to the first
             // render.
             auto effect = Effect{std::make_shared<EffectState>(EffectModulePath())};
             effect.state->Apply(ConstantSettings(params));
             return effect;
           }),
           effectDoc.c_str())
      .def(
          "set",
          [](Effect& effect, const py::kwargs& params) {
            effect.state->Apply(ConstantSettings(params));
          },
          "Sets parameters to constant values (replacing their keys).")
      .def(
          "set_keys",
          [](Effect& effect, const std::string& name, const py::object& keys) {
            // State holds one setting per parameter, so the keys replace a constant as well as
            // earlier keys.
            effect.state->Apply({KeysSetting(name, keys)});
          },
          py::arg("name"), py::arg("keys"),
          "Keys of one parameter: {FRAME: VALUE, ...}, interpolated as --set NAME=VALUE@FRAME,...")
      .def(
          "render",
          [](Effect& effect, const py::array& image, const py::object& frame, const py::object& fps,
             const py::object& depth, const py::object& path, const py::object& downsample,
             const py::object& region, const py::object& threads, const py::object& maxPixels) {
            // Every Python argument becomes a plain C++ value here, under the lock, so that the
            // render's thread can do without the interpreter.
            const RenderChoices choices =
                ReadChoices(depth, path, downsample, region, threads, frame, fps, maxPixels);
            // Settings returns a copy, so a set() from another thread while this render runs does
            // not change its values.
            return RenderArray(*effect.state, effect.state->Settings(), effect.state->HasKeys(),
                               image, choices);
          },
          py::arg("image"), py::kw_only(), py::arg("frame") = py::none(),
          py::arg("fps") = py::none(), py::arg("depth") = py::none(), py::arg("path") = "smart",
          py::arg("downsample") = py::none(), py::arg("region") = py::none(),
          py::arg("threads") = py::none(), py::arg("max_pixels") = py::none(),
          "Renders `image` with the effect's settings at `frame` (at `fps`, default 24); "
          "`max_pixels` (default 67108864) refuses larger images before anything is allocated.");

  // The loaded modules that render() and describe() share.
  m.attr("_shared") = py::cast(Effect{std::make_shared<EffectState>(EffectModulePath())});

  m.def(
      "render",
      [](const py::array& image, const py::object& depth, const py::object& path,
         const py::object& downsample, const py::object& region, const py::object& threads,
         const py::object& maxPixels, const py::kwargs& params) {
        // A single image has no place in time, so frame and fps are passed as None.
        const RenderChoices choices = ReadChoices(depth, path, downsample, region, threads,
                                                  py::none(), py::none(), maxPixels);
        // The import finds the module already loaded, and the reference stays valid because the
        // module's attribute keeps the Effect alive.
        Effect& shared = py::module_::import("prismdrifter").attr("_shared").cast<Effect&>();
        // The parameters go straight to the render and are not stored in the shared state, so they
        // cannot carry over into a later call. They are all constants, hence false for anyKeys.
        return RenderArray(*shared.state, ConstantSettings(params), false, image, choices);
      },
      py::arg("image"), py::kw_only(), py::arg("depth") = py::none(), py::arg("path") = "smart",
      py::arg("downsample") = py::none(), py::arg("region") = py::none(),
      py::arg("threads") = py::none(), py::arg("max_pixels") = py::none(),
      "render(image, *, depth=None, path='smart', downsample=None, region=None, threads=None, "
      "max_pixels=None, **params) -> a new array");

  m.def(
      "describe",
      []() {
        Effect& shared = py::module_::import("prismdrifter").attr("_shared").cast<Effect&>();
        // Declared outside the block because the text must outlast the module's use and be parsed
        // once the lock is back.
        std::string json;
        {
          // Setting up a module can take a while, and other Python threads may run meanwhile.
          // `held` is declared after this, so the module is returned to the pool before the lock
          // is taken again.
          py::gil_scoped_release unlocked;
          HeldModule held(*shared.state);
          json = prismdrifter::DescribeJson(held.setup());
        }
        return py::module_::import("json").attr("loads")(json);
      },
      "The module's registration, about text, version and parameters, as `prismdrifter "
      "describe --json` prints them.");
}
