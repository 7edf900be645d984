// corvadelctl make-image: an image of the disc in a drive, as the image
// maker's dialogs make it, on a terminal.
#include <unistd.h>

#include <charconv>
#include <optional>
#include <string>

#include "shared/folders/runtime_directory.h"
#include "shared/crypto/secure_clear.h"
#include "tray/app/device/started_layer.h"
#include "tray/app/imaging/image_run.h"
#include "tray/app/imaging/read_results.h"
#include "tray/app/workers/output_paths.h"
#include "tray/app/terminal_texts.h"
#include "tray/app/workers/worker_texts.h"
#include "tray/cli/cli_context.h"
#include "tray/cli/command_table.h"
#include "tray/cli/drive_argument.h"
#include "tray/cli/image_commands/image_command_texts.h"
#include "tray/cli/image_commands/terminal_run.h"
#include "tray/cli/terminal_password.h"

namespace corv::cli {
namespace {

constexpr std::string_view kSynopsis =
    "make-image SOURCE OUTPUT --format iso|bin|nrg|uif|boot [--session N] [--password-file FILE] [--yes]";

struct MakeImageArguments {
  std::string source, output;
  std::optional<std::string> format, session, password_file;
  bool yes = false;  // answers the overwrite question
};

std::optional<std::string> parse(const Arguments& args, MakeImageArguments* out) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::optional<std::string>* option = a == "--format"          ? &out->format
                                         : a == "--session"       ? &out->session
                                         : a == "--password-file" ? &out->password_file
                                                                  : nullptr;
    if (option != nullptr) {
      if (i + 1 >= args.size()) return a + " needs a value";
      *option = args[++i];
    } else if (a == "--yes") {
      out->yes = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return "unknown option " + a;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) return "make-image takes a source and an output";
  if (!out->format) return "--format is required";
  out->source = positional[0];
  out->output = positional[1];
  return std::nullopt;
}

std::optional<std::size_t> parse_track_number(const std::string& text) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
  return value;
}

int run(CliContext& context, const Arguments& args) {
  MakeImageArguments a;
  if (const std::optional<std::string> problem = parse(args, &a)) return context.usage_error(kSynopsis, *problem);
  bool make_image = true;
  app::ImageFormat format = app::ImageFormat::kIso;
  if (*a.format == "iso") format = app::ImageFormat::kIso;
  else if (*a.format == "bin") format = app::ImageFormat::kBinCue;
  else if (*a.format == "nrg") format = app::ImageFormat::kNrg;
  else if (*a.format == "uif") format = app::ImageFormat::kUif;
  else if (*a.format == "boot") make_image = false;
  else return context.usage_error(kSynopsis, "unknown format " + *a.format);
  if (make_image && !app::image_format_available(format)) {
    context.error("the format " + *a.format + " cannot be made in this build");
    return kExitFailure;
  }
  std::optional<std::size_t> track;
  if (a.session) {
    track = parse_track_number(*a.session);
    if (!track) return context.usage_error(kSynopsis, "--session takes a track number from 1");
  }
  if (a.password_file && (!make_image || format != app::ImageFormat::kUif))
    return context.usage_error(kSynopsis, "--password-file is for the uif format only");
  if (track && (!make_image || format != app::ImageFormat::kIso))
    return context.usage_error(kSynopsis, "--session is for the iso format only");

  app::DeviceLayer& layer =
      app::started_device_layer(context.options().runtime_directory.value_or(host::resolve_runtime_directory()));
  layer.acquire();
  struct ReleaseOnExit {
    app::DeviceLayer& layer;
    ~ReleaseOnExit() { layer.release(); }
  } release{layer};
  // A virtual drive may be named as the other commands name it: by its letter,
  // or its identifier in hexadecimal; the device list knows it by its decimal
  // identifier.
  std::string source = a.source;
  if (is_drive_letter_argument(source)) {
    int status = kExitFailure;
    const std::optional<uint32_t> id = context.drive(kSynopsis, source, &status);
    if (!id) return status;
    source = std::to_string(*id);
  } else if (const std::optional<uint32_t> id = parse_drive_argument(source)) {
    source = std::to_string(*id);
  }
  const std::optional<app::CDC_CDROM_INFO> drive = app::find_drive(layer.drive_list(), source);
  if (!drive) {
    context.error("no drive " + a.source + " (see corvadelctl devices)");
    if (!layer.virtual_drives_missing_reason().empty()) context.error(layer.virtual_drives_missing_reason());
    return kExitFailure;
  }
  if (!drive->accessible) {
    context.error("the drive " + a.source + " cannot be opened");
    return kExitFailure;
  }

  TerminalProgress progress(context.err());
  app::ImageRun image_run(layer, drive->handle, [&progress](const app::GaugeUpdate& u) {
    app::ProgressDisplay display;
    display.maximum = u.maximum;
    display.position = u.position;
    display.percent = u.maximum == 0 ? 0 : int(u.position * 100 / u.maximum);
    display.caption = app::worker_texts::with_percent(image_texts::kMakeImageProgressFormat, display.percent);
    progress.show(display);
  });
  image_run.transfer_size = drive->value;
  image_run.make_image = make_image;
  image_run.format = format;
  image_run.output_path = a.output;
  // A user who cancels a command expects no half-written output, and an
  // existing file there as it was.
  image_run.keep_written_on_cancel = false;
  // The password is wiped on every way out of this function.
  struct WipeOnExit {
    std::string& secret;
    ~WipeOnExit() {
      if (!secret.empty()) secure_clear(secret.data(), secret.size());
    }
  } wipe_password{image_run.password};
  if (a.password_file) {
    std::optional<std::string> password = read_password_file(*a.password_file);
    if (!password) {
      context.error(app::terminal_texts::kPasswordFileUnreadable);
      return kExitFailure;
    }
    // Refused as compress refuses it, before any question and before the disc
    // is read: an empty password protects nothing, and a longer one would be
    // cut short.
    const std::optional<std::string_view> problem = password_problem(*password);
    // Copied, not moved: a short string's bytes would stay behind in `password`.
    if (!problem) image_run.password = *password;
    if (!password->empty()) secure_clear(password->data(), password->size());
    if (problem) {
      context.error(*problem);
      return kExitFailure;
    }
    image_run.password_flag = true;
  }
  // Outputs that exist are replaced only when the user says so, as compress
  // and decompress ask: before the disc is read, and with nothing changed on
  // No. An output that is the mounted image is not asked about: make_image
  // refuses it whatever the answer.
  if (!app::output_clashing_with_mounted_image(image_run)) {
    for (const std::string& output : app::image_run_outputs(image_run)) {
      if (app::is_existing_file(output) &&
          !ask_yes_no_on_terminal(context.err(), app::worker_texts::overwrite_question(output), a.yes)) {
        context.error("cancelled");
        return kExitFailure;
      }
    }
  }
  image_run.select_track = [&](const std::vector<app::CDC_TOC_DESC>& toc,
                               uint32_t) -> std::optional<std::size_t> {
    progress.finish();
    context.error(app::kMultiSessionText);
    if (!track) return toc.size() - 1;  // the whole disc
    return *track - 1;
  };
  {
    CancelOnInterrupt cancel_on_ctrl_c(image_run.fields);
    app::make_image(image_run);
  }
  progress.finish();
  if (image_run.cancelled()) {
    context.error("cancelled");
    // 130 after Ctrl-C, as shells report a command ended by SIGINT.
    return cancelled_exit_status();
  }
  if (image_run.read_result() != 0 || image_run.uif_result != 0) {
    context.error(app::image_run_failure_text(image_run.read_result(), image_run.uif_result));
    if (!image_run.detail.empty()) context.error(image_run.detail);
    return kExitFailure;
  }
  context.print(app::kImageMadeText);
  return kExitSuccess;
}

const CommandRegistration kRegistration({
    "make-image",
    kSynopsis,
    "make an image of the disc in a CD/DVD drive",
    "Copies the disc in SOURCE into OUTPUT. SOURCE is a drive as devices lists it:\n"
    "a device path such as /dev/sr0, or a virtual drive's identifier as list\n"
    "prints it or its letter (\"E:\"). Formats: iso (the user data of the\n"
    "disc, or of one session), bin (raw sectors and a cue sheet beside OUTPUT\n"
    "with the extension .cue), nrg, uif (optionally protected by the password\n"
    "in --password-file), and boot (the El Torito boot image alone). --session\n"
    "N chooses track N of a disc with several tracks for iso; without it the\n"
    "whole disc is taken.\n"
    "Unreadable sectors are written as zeros. OUTPUT (and for bin the sheet beside\n"
    "it) is never the image mounted in SOURCE nor a file that image names: such a\n"
    "run is refused before anything is written. The image is written under a\n"
    "temporary name beside OUTPUT and takes its name only when it is complete, so\n"
    "a failed run or Ctrl-C (which cancels) leaves no partial output and an\n"
    "existing OUTPUT as it was. An existing OUTPUT (or sheet) is replaced only\n"
    "when the question on the terminal is answered yes, or with --yes. Exit\n"
    "status 0 only when the image was made.",
    run,
});

}  // namespace
}  // namespace corv::cli
