#include "render/sequence_render.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "common/errors.h"
#include "files/input_identity.h"
#include "files/leftover_partials.h"
#include "files/output_file.h"
#include "host_runtime/thread_setting.h"
#include "images/colour_spaces.h"
#include "images/image_file.h"
#include "module/module_setup.h"
#include "module/param_keys.h"
#include "progress/phase_times.h"
#include "progress/progress_display.h"
#include "progress/render_stats.h"
#include "progress/sequence_progress.h"
#include "render/frame_making.h"
#include "render/frame_pattern.h"
#include "render/frame_queue.h"
#include "render/frame_slots.h"
#include "render/freed_memory.h"
#include "render/ordered_frames.h"
#include "render/output_checks.h"
#include "render/write_room.h"

namespace prismdrifter {
namespace {

using host_runtime::World;

// Reading and writing run on as many threads each as there are cores, and a
// frame may wait between stages per core: the slowest stage (most often
// writing) then uses every core instead of setting the pace alone. Frames in
// memory stay bounded: each reader and writer holds one, and so may each
// queue per core, about five per core in all.
size_t StageThreads() { return static_cast<size_t>(host_runtime::CoresAvailable()); }

struct PlannedFrame {
  A_long number = 0;
  std::string output;
};

struct ReadFrame {
  size_t position = 0;  // in the plan
  host_runtime::Frame frame;
  std::shared_ptr<World> layer;  // render resolution; one still may serve every frame
  std::shared_ptr<World> light;  // the file's light at zero alpha, if any (see SourceImage)
  std::shared_ptr<const FileDescription> output;  // none for the test pattern
};

// The bytes of a world's pixels.
uint64_t PixelBytesOf(const World& world) {
  return static_cast<uint64_t>(world.height()) * static_cast<uint64_t>(world.width()) *
         static_cast<uint64_t>(host_runtime::PixelBytes(world.depth()));
}

struct RenderedFrame {
  size_t position = 0;
  std::unique_ptr<World> image;
  std::shared_ptr<const FileDescription> output;
  std::unique_ptr<World> light;
};

// The failure of the earliest frame in the plan, whichever stage met it.
class FirstFailure {
 public:
  void Record(size_t position, A_long frame, std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (error_ && position_ <= position) return;
    position_ = position;
    frame_ = frame;
    error_ = error;
  }

  // Throws the recorded error with its frame named, if there is one.
  void Rethrow() const {
    if (!error_) return;
    const std::string prefix = "frame " + std::to_string(frame_) + ": ";
    try {
      std::rethrow_exception(error_);
    } catch (const UsageError& e) {
      throw UsageError(prefix + e.what());
    } catch (const ModuleError& e) {
      throw ModuleError(prefix + e.what());
    } catch (const std::bad_alloc&) {
      throw UsageError(prefix + "not enough memory for this image");
    } catch (const std::exception& e) {
      throw ModuleError(prefix + e.what());
    }
  }

 private:
  mutable std::mutex mutex_;
  size_t position_ = 0;
  A_long frame_ = 0;
  std::exception_ptr error_;
};

bool FileExists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string RangeText(const FrameRange& range) {
  std::string text = std::to_string(range.first) + "-" + std::to_string(range.last);
  return range.step == 1 ? text : text + ":" + std::to_string(range.step);
}

bool AnyKeys(const RenderOptions& options) {
  for (const ParamAssignment& assignment : options.assignments)
    if (HasKeys(assignment)) return true;
  return false;
}

std::vector<ParamSetting> Settings(const RenderOptions& options) {
  std::vector<ParamSetting> settings;
  if (options.sequence.paramsFile) settings = ReadParamsFile(*options.sequence.paramsFile);
  for (const ParamAssignment& assignment : options.assignments)
    settings.push_back(SettingOf(assignment));
  return settings;
}

// Frames planned at a time: a range of any length starts at once, its plan
// (and the outputs' checks) made a part at a time as the render reaches it.
constexpr int64_t kFramesPerPlan = 1024;

// The part of `range` of at most kFramesPerPlan frames from `first` on.
FrameRange PlanPart(const FrameRange& range, int64_t first) {
  const int64_t end = std::min<int64_t>(range.last, first + (kFramesPerPlan - 1) * range.step);
  const int64_t last = first + (end - first) / range.step * range.step;  // a frame of the range
  return {static_cast<A_long>(first), static_cast<A_long>(last), range.step};
}

// Every frame to render has its input file before any frame is rendered: a
// range past the last input fails at once instead of after the frames
// before it. Stops at the first one missing.
void CheckInputsExist(const RenderOptions& options, const FrameRange& range) {
  for (int64_t number = range.first; number <= range.last; number += range.step) {
    const A_long frame = static_cast<A_long>(number);
    if (options.sequence.skipExisting && FileExists(PathOfFrame(options.output, frame))) continue;
    const std::string input = PathOfFrame(*options.input, frame);
    struct stat status {};
    if (stat(input.c_str(), &status) != 0) {
      const bool first = number == range.first;
      throw UsageError("frame " + std::to_string(frame) + ": cannot read input " + input +
                       ": no such file" +
                       (first ? std::string()
                              : "; frames " + std::to_string(range.first) + " to " +
                                    std::to_string(number - range.step) +
                                    " have theirs, so nothing was rendered"));
    }
  }
}

std::vector<PlannedFrame> Plan(const RenderOptions& options, const FrameRange& range) {
  std::vector<PlannedFrame> plan;
  for (int64_t number = range.first; number <= range.last; number += range.step) {
    PlannedFrame frame{static_cast<A_long>(number),
                       PathOfFrame(options.output, static_cast<A_long>(number))};
    if (options.sequence.skipExisting && FileExists(frame.output)) continue;
    plan.push_back(std::move(frame));
  }
  return plan;
}

// Every output of the range, those already written too: a run killed between
// renaming a frame into place and removing its directory left that behind.
std::vector<std::string> RangeOutputs(const std::string& pattern, const FrameRange& range) {
  std::vector<std::string> outputs;
  for (int64_t number = range.first; number <= range.last; number += range.step)
    outputs.push_back(PathOfFrame(pattern, static_cast<A_long>(number)));
  return outputs;
}

// What the reading threads share: the next frame to take, and how many are
// still reading (the last one closes the queue).
struct ReadingShare {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
};

// Reads planned frames' inputs (a still or the test pattern once, on one
// thread) at the render's resolution, taking the next unread frame each time.
void ReadFrames(const RenderOptions& options, const std::vector<PlannedFrame>& plan,
                bool inputPerFrame, OrderedFrames<ReadFrame>& queue, FrameSlots& slots,
                FirstFailure& failure, ReadingShare& share, Clock::duration& readTime) {
  ReadFrame still;
  // The slot first, then the place in the plan (see FrameSlots).
  while (slots.Acquire()) {
    const size_t position = share.next++;
    if (position >= plan.size() || share.failed || !queue.WaitForRoom(position)) {
      slots.Release();
      break;
    }
    try {
      ReadFrame next;
      next.position = position;
      if (inputPerFrame || !still.layer) {
        PhaseTimer timer(readTime);
        std::optional<std::string> path;
        if (options.input) path = PathOfFrame(*options.input, plan[position].number);
        std::vector<SourceImage> sources = ReadSources(path, options);
        if (sources.size() > 1) {
          throw UsageError("cannot read input " + *path + ": it holds " +
                           std::to_string(sources.size()) +
                           " subimages, and a frame of a sequence is one picture");
        }
        if (options.input) {
          next.output = std::make_shared<const FileDescription>(
              OutputDescription(options, sources.front().description));
        }
        LayerToRender prepared = PrepareLayer(std::move(sources.front().world), options);
        next.frame = prepared.frame;
        next.layer = std::move(prepared.layer);
        if (sources.front().light) {
          next.light = std::move(PrepareLayer(std::move(sources.front().light), options).layer);
        }
        if (!inputPerFrame) still = next;
        // The layer, the output and as much again for the light or the
        // writer's own buffer; a still read once is shared, so its frames
        // hold their outputs only.
        slots.SetFrameBytes(PixelBytesOf(*next.layer) * (inputPerFrame ? 3 : 2));
      } else {
        next.frame = still.frame;
        next.layer = still.layer;
        next.light = still.light;
        next.output = still.output;
      }
      queue.Put(position, std::move(next));
    } catch (...) {
      failure.Record(position, plan[position].number, std::current_exception());
      share.failed = true;
      queue.Fail(position);
      slots.Release();
      break;
    }
  }
  queue.ProducerDone();
}

// What the writing threads share: notes said once, the progress line, and
// the order of commits.
struct WritingShare {
  std::mutex mutex;
  std::set<std::string> notesShown;
  std::set<std::string> colourReports;  // for -v and --stats, each said once
  CommitOrder commits;
  WriteRoom room;
};

// Writes each rendered frame through a temporary file renamed into place.
void WriteFrames(const RenderOptions& options, const std::vector<PlannedFrame>& plan,
                 FrameQueue<RenderedFrame>& queue, OrderedFrames<ReadFrame>& readQueue,
                 FrameSlots& slots, SequenceProgress& progress, FirstFailure& failure,
                 WritingShare& share, Clock::duration& writeTime) {
  while (std::optional<RenderedFrame> rendered = queue.Pop()) {
    const PlannedFrame& planned = plan[rendered->position];
    const size_t position = rendered->position;
    bool beside = share.room.StartBeside();
    try {
      std::optional<PhaseTimer> timer;
      std::optional<OutputFile> output;
      std::vector<std::string> notes;
      // Beside others until the disk is found full; then alone, at the turn.
      for (;;) {
        if (!beside) {
          timer.reset();
          if (!share.commits.WaitTurn(position)) return;  // an earlier frame failed
          share.room.WaitNoneBeside();
        }
        timer.emplace(writeTime);
        output.emplace(planned.output, options.noClobber ? Existing::kKeep : Existing::kReplace);
        try {
          notes = WriteImages(
              {OutputImage{rendered->image.get(), rendered->output.get(), rendered->light.get()}},
              output->temporaryPath(), planned.output, options.write, &options.colour);
        } catch (const UsageError& e) {
          if (!beside || !SaysDiskFull(e.what())) throw;
          output.reset();  // its part-written file goes at once
          share.room.SpaceShort();
          share.commits.Alarm();
          share.room.FinishedBeside();
          beside = false;
          continue;
        }
        timer.reset();  // waiting for the turn is not writing
        if (!beside) break;
        const CommitOrder::Turn turn = share.commits.WaitTurnOrAlarm(position);
        if (turn == CommitOrder::Turn::kMine) {
          share.room.FinishedBeside();  // written whole: it lands now
          beside = false;
          break;
        }
        output.reset();
        share.room.FinishedBeside();
        beside = false;
        if (turn == CommitOrder::Turn::kFailed) return;
        // The disk ran short: written again alone at its turn.
      }
      const std::string colourReport =
          options.stats || options.verbose
              ? ColourReportFor(options.colour, rendered->output.get(), planned.output)
              : std::string();
      timer.emplace(writeTime);
      output->Commit();
      share.commits.Done();
      timer.reset();
      {
        std::lock_guard<std::mutex> lock(share.mutex);
        if (!colourReport.empty()) share.colourReports.insert(colourReport);
        for (const std::string& note : notes) {
          if (!options.quiet && share.notesShown.insert(note).second) {
            std::cerr << "prismdrifter: note: " << note << "\n";
          }
        }
        progress.FrameDone();
      }
      const uint64_t frameBytes = PixelBytesOf(*rendered->image);
      rendered.reset();
      slots.Release();
      ReturnFreedMemory(frameBytes);
    } catch (...) {
      if (beside) share.room.FinishedBeside();
      failure.Record(position, planned.number, std::current_exception());
      share.commits.Fail(position);
      queue.Stop();
      readQueue.Stop();
      slots.Stop();
      return;
    }
  }
}

// What the rendered frames add up to, for --stats.
struct RenderTally {
  long long outputPixels = 0;
  int threads = 0;  // the most any frame's render ran on
};

// Reads, renders and writes the planned frames, reading and writing on
// several threads each; throws the first frame's failure.
void RenderFrames(host_runtime::Host& host, const RenderOptions& options,
                  const std::vector<ParamSetting>& settings, const std::vector<PlannedFrame>& plan,
                  bool inputPerFrame, SequenceProgress& progress, PhaseTimes& times,
                  RenderTally& tally) {
  FirstFailure failure;
  const size_t stageThreads = StageThreads();
  // A still read once needs one reader.
  const size_t readers = inputPerFrame ? std::min(stageThreads, plan.size()) : 1;
  const size_t writers = std::min(stageThreads, plan.size());
  OrderedFrames<ReadFrame> readQueue(stageThreads, readers);
  FrameQueue<RenderedFrame> writeQueue(stageThreads);
  FrameSlots slots;
  std::vector<Clock::duration> readTimes(readers), writeTimes(writers);
  WritingShare writing;
  {
    ReadingShare reading;
    std::vector<std::thread> threads;
    for (size_t i = 0; i < readers; ++i) {
      threads.emplace_back(ReadFrames, std::cref(options), std::cref(plan), inputPerFrame,
                           std::ref(readQueue), std::ref(slots), std::ref(failure),
                           std::ref(reading), std::ref(readTimes[i]));
    }
    for (size_t i = 0; i < writers; ++i) {
      threads.emplace_back(WriteFrames, std::cref(options), std::cref(plan), std::ref(writeQueue),
                           std::ref(readQueue), std::ref(slots), std::ref(progress),
                           std::ref(failure), std::ref(writing), std::ref(writeTimes[i]));
    }
    while (std::optional<ReadFrame> read = readQueue.Take()) {
      const size_t position = read->position;
      const A_long number = plan[position].number;
      try {
        host_runtime::Frame frame = read->frame;
        frame.currentTime = number * options.sequence.rate.timeStep;
        frame.timeStep = options.sequence.rate.timeStep;
        frame.timeScale = options.sequence.rate.timeScale;
        const FrameParams params = ResolveParams(host, settings, frame, options.sequence.rate);
        const auto renderStart = Clock::now();
        RenderedFrame rendered{
            position, RenderLayer(host, frame, params.values, *read->layer, options, params.keys),
            read->output, nullptr};
        if (read->light) {
          rendered.light =
              RenderLayer(host, frame, params.values, *read->light, options, params.keys);
        }
        const Clock::duration renderTime = Clock::now() - renderStart;
        times.render += renderTime;
        const long long pixels =
            static_cast<long long>(rendered.image->width()) * rendered.image->height();
        tally.outputPixels += pixels;
        const int threads = host.TakeIterationThreads();
        tally.threads = std::max(tally.threads, threads);
        if (options.stats && options.verbose) {
          PrintRenderStats({renderTime, pixels, threads, "frame " + std::to_string(number)},
                           std::cerr);
        }
        read.reset();  // the layer is not needed while the frame waits to be written
        if (!writeQueue.Push(std::move(rendered))) break;
      } catch (...) {
        failure.Record(position, number, std::current_exception());
        break;
      }
    }
    readQueue.Stop();
    writeQueue.Close();
    // Writers release their frames' slots as they go; readers waiting for
    // one after the last frame, or after a failure dropped frames, end.
    slots.Stop();
    for (std::thread& thread : threads) thread.join();
  }
  for (const Clock::duration& time : readTimes) times.read += time;
  for (const Clock::duration& time : writeTimes) times.write += time;
  failure.Rethrow();
  for (const std::string& report : writing.colourReports)
    std::cerr << "prismdrifter: " << report << "\n";
}

}  // namespace

bool UsesSequence(const RenderOptions& options) {
  const SequenceOptions& sequence = options.sequence;
  return sequence.frames || sequence.skipExisting || AnyKeys(options);
}

int RunSequence(const RenderOptions& options, const std::string& modulePath) {
  const SequenceOptions& sequence = options.sequence;
  if (!sequence.frames) {
    const char* what = AnyKeys(options) ? "keys (VALUE@FRAME)" : "--skip-existing";
    throw UsageError(std::string(what) +
                     " needs --frames to say which frames to render (one still: --frames N)");
  }
  if ((options.input && *options.input == kStandardStream) || options.output == kStandardStream) {
    throw UsageError(
        "- (standard input or output) carries one still image; --frames, keys, "
        "--params and --skip-existing need file names");
  }
  const FrameRange& range = *sequence.frames;
  const bool outputPerFrame = HasFramePattern(options.output, "-o");
  const bool inputPerFrame = options.input && HasFramePattern(*options.input, "input");
  if (!outputPerFrame && range.Count() > 1) {
    throw UsageError("-o " + options.output + " names one file but --frames " + RangeText(range) +
                     " renders " + std::to_string(range.Count()) +
                     " frames: put %04d (or %d) in the name for the frame number");
  }
  const std::vector<ParamSetting> settings = Settings(options);
  if (sequence.rateNote && !options.quiet) {
    std::cerr << "prismdrifter: note: " << *sequence.rateNote << "\n";
  }

  if (inputPerFrame) CheckInputsExist(options, range);

  // A part's plan, its leftovers removed and what the user can get wrong
  // about its outputs said before its frames are rendered.
  auto planPart = [&](const FrameRange& part) {
    std::vector<PlannedFrame> plan = Plan(options, part);
    RemoveLeftoverPartials(RangeOutputs(options.output, part));
    if (plan.size() < static_cast<size_t>(part.Count()) && !options.quiet) {
      std::cerr << "prismdrifter: " << part.Count() - plan.size() << " of " << part.Count()
                << " frames" << (part.Count() < range.Count() ? " from " + RangeText(part) : "")
                << " already written; leaving them\n";
    }
    if (options.input) {
      for (const PlannedFrame& frame : plan) {
        const std::string input =
            inputPerFrame ? PathOfFrame(*options.input, frame.number) : *options.input;
        RefuseOverwritingInput(input, frame.output, options.force);
      }
    }
    if (options.noClobber) {
      for (const PlannedFrame& frame : plan) {
        if (FileExists(frame.output)) throw UsageError(KeptOutputMessage(frame.output));
      }
    }
    return plan;
  };
  // The first part with frames to render, checked before the module loads.
  int64_t first = range.first;
  std::vector<PlannedFrame> plan;
  for (; first <= range.last && plan.empty(); first += kFramesPerPlan * int64_t{range.step}) {
    plan = planPart(PlanPart(range, first));
  }
  if (plan.empty()) return kExitSuccess;
  CheckOutputFormat(plan.front().output, options.write);
  { OutputFile probe(plan.front().output); }

  PhaseTimes times;
  std::optional<PhaseTimer> loadTimer(times.load);
  ModuleSetup setup = SetUpModule(modulePath);
  loadTimer.reset();
  host_runtime::Host& host = *setup.host;
  host.settings.threads = options.threads;
  {
    // Names and values of the settings, checked before the first frame is read.
    host_runtime::Frame sample;
    sample.fullWidth = sample.fullHeight = 1;
    sample.downsampleX = options.downsampleX;
    sample.downsampleY = options.downsampleY;
    ResolveParams(host, settings, sample, sequence.rate);
  }

  RenderTally tally;
  {
    // One part: its own frames to do; more: the range's frames.
    const bool onePart = first > range.last;
    SequenceProgress progress(StderrIsTerminal() && !options.quiet,
                              onePart ? static_cast<long>(plan.size()) : range.Count());
    times.frames = 0;
    for (;;) {
      times.frames += static_cast<long>(plan.size());
      if (!plan.empty()) {
        RenderFrames(host, options, settings, plan, inputPerFrame, progress, times, tally);
      }
      if (first > range.last) break;
      plan = planPart(PlanPart(range, first));
      first += kFramesPerPlan * int64_t{range.step};
    }
  }
  if (options.stats) {
    PrintRenderStats({times.render, tally.outputPixels, tally.threads,
                      std::to_string(times.frames) + (times.frames == 1 ? " frame" : " frames")},
                     std::cerr);
  }
  if (options.verbose) std::cerr << PhaseTimesText(times) << "\n";
  return kExitSuccess;
}

}  // namespace prismdrifter
