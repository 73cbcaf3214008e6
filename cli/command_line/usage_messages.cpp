/*
 * Words command-line mistakes as one line that points at the fitting help. CheckCommandWord looks
 * at the first argument before the parse and throws by itself. UsageMessage takes the exception of
 * a failed parse, finds the command it concerns and picks a wording by the exception's type. The
 * option at fault is recovered from the text of CLI11's message, so the separators searched for
 * here must match that text; where no option is found, the parser's message is used instead.
 */
#include "command_line/usage_messages.h"

#include <CLI/CLI.hpp>

#include "common/errors.h"

namespace prismdrifter {
namespace {

const char kSeeHelp[] = "prismdrifter --help";

std::string CommandList(const std::vector<std::string>& commands) {
  std::string list;
  for (size_t i = 0; i < commands.size(); ++i) {
    // Three names give "a, b or c": the last is joined by "or", the others by commas.
    list += (i == 0 ? "" : i + 1 == commands.size() ? " or " : ", ") + commands[i];
  }
  return list;
}

// The subcommand that was being parsed (the last one given), or the app.
const CLI::App& ParsedCommand(const CLI::App& app) {
  // Starting from the app means that an error met before any subcommand points at the general
  // help.
  const CLI::App* found = &app;
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
    if (command->parsed()) found = command;
  }
  return *found;
}

std::string HelpOf(const CLI::App& command) {
  return command.get_parent() ? "prismdrifter " + command.get_name() + " --help" : kSeeHelp;
}

// The parser starts its messages about one option with the option's name,
// followed by `separator`.
const CLI::Option* OptionNamed(const CLI::App& command, const std::string& message,
                               const std::string& separator = ":") {
  const size_t end = message.find(separator);
  if (end == std::string::npos) return nullptr;
  // The text before the separator need not be an option name. The lookup then gives null instead
  // of throwing, and callers fall back to another message.
  return command.get_option_no_throw(message.substr(0, end));
}

std::string ShownName(const CLI::Option& option) {
  std::string names;
  for (const std::string& name : option.get_snames()) names += "-" + name + "/";
  for (const std::string& name : option.get_lnames()) names += "--" + name + "/";
  // A positional has neither short nor long names, so its plain name is shown. Otherwise the loops
  // leave a slash at the end, as in "-o/--output/", which is dropped.
  if (names.empty()) return option.get_name();
  names.pop_back();
  return names;
}

// The option's help text, to follow a colon.
std::string Described(const CLI::Option& option) {
  std::string text = option.get_description();
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

std::string MismatchMessage(const std::string& message, const CLI::App& command) {
  const CLI::Option* option = OptionNamed(command, message);
  if (!option) return message;
  const std::string name = ShownName(*option);
  // A missing value and a repeated option arrive as the same exception type; only this word in the
  // message tells them apart.
  if (message.find(" missing") != std::string::npos) {
    return name + " needs a value: " + Described(*option);
  }
  // "At Most 1 required but received 2": the option repeated.
  return name + " is given " + std::to_string(option->count()) +
         " times; give it once: " + Described(*option);
}

std::string ExtrasMessage(const CLI::App& command) {
  std::vector<std::string> extras = command.remaining();
  const std::string help = HelpOf(command);
  if (extras.empty()) return "unexpected arguments; see " + help;
  const std::string& first = extras.front();
  const std::string where = command.get_parent() ? " for " + command.get_name() : "";
  // A lone "-" stands for standard input or output, so it is reported as an argument and not as an
  // option.
  if (first.size() > 1 && first[0] == '-') {
    return "unknown option " + first + where + "; see " + help + " for the options";
  }
  if (command.get_name() == "render") {
    return "unexpected argument '" + first + "': render takes one INPUT (see " + help + ")";
  }
  return "unexpected argument '" + first + "'" + where + "; see " + help;
}

}  // namespace

void CheckCommandWord(int argc, const char* const* argv, const std::vector<std::string>& commands) {
  const std::string allowed = "the commands are " + CommandList(commands);
  // This check comes first because argv[1] is read right after it.
  if (argc < 2) throw UsageError("no command given; " + allowed + " (see " + kSeeHelp + ")");
  const std::string word = argv[1];
  for (const std::string& command : commands) {
    if (word == command) return;
  }
  // These stand in place of a command and are left to the parser. Anything else that is not a
  // command is refused, even if a valid command follows it.
  if (word == "-h" || word == "--help" || word == "--version" || word == "--manual-page") return;
  const char* kind = word.size() > 1 && word[0] == '-' ? "unknown option " : "unknown command ";
  // The parentheses make a std::string first; `kind` and a literal are both pointers and cannot be
  // added.
  throw UsageError(kind + ("'" + word + "'; ") + allowed + " (see " + kSeeHelp + ")");
}

std::string UsageMessage(const CLI::ParseError& error, const CLI::App& app) {
  const CLI::App& command = ParsedCommand(app);
  const std::string message = error.what();
  const std::string help = HelpOf(command);
  // When no option can be found in the message, control falls through to the general line at the
  // end.
  if (dynamic_cast<const CLI::RequiredError*>(&error)) {
    if (const CLI::Option* option = OptionNamed(command, message, " is required")) {
      return command.get_name() + " needs " + ShownName(*option) + ": " + Described(*option) +
             " (see " + help + ")";
    }
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) return MismatchMessage(message, command);
  if (dynamic_cast<const CLI::ExtrasError*>(&error)) return ExtrasMessage(command);
  if (dynamic_cast<const CLI::ConversionError*>(&error)) {
    // Only the flags convert anything: "Could not convert: --json = x".
    const size_t colon = message.find(": ");
    const size_t equals = message.find(" = ");
    // In "Could not convert: --json = x" the name runs from after ": " to " = ", and the value
    // follows. Requiring the equals sign after the colon keeps the unsigned length from wrapping
    // around.
    if (colon != std::string::npos && equals != std::string::npos && equals > colon) {
      const std::string name = message.substr(colon + 2, equals - colon - 2);
      if (const CLI::Option* option = command.get_option_no_throw(name)) {
        return ShownName(*option) + " takes no value, not '" + message.substr(equals + 3) + "'";
      }
    }
  }
  // Anything else the parser may say, kept to one line and pointed at help.
  std::string line = message;
  for (char& c : line) {
    if (c == '\n') c = ' ';
  }
  return line + " (see " + help + ")";
}

}  // namespace prismdrifter
