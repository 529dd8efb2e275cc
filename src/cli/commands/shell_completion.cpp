// The bash completion script, made from the command table (usipost --completion bash, at build
// time): command names, each command's options and actions, the choices of an option's value,
// and file names everywhere else.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands/command_table.h"
#include "cli/commands/commands.h"
#include "cli/commands/help_documents.h"

namespace usipost::cli {
namespace {

// Writes a bash function as text, with one case branch per command of the table. When the script
// runs, the first word is completed from command names and global options; later words go to their
// command's branch, which looks at the previous word, then at the command's actions, and last sets
// the options offered after a dash. Where a branch returns with COMPREPLY empty, bash falls back
// to file names. The table's words go into single-quoted shell strings unescaped, so they must not
// contain a single quote.
std::string CommandNames() {
  std::string names;
  for (const Command& c : Commands()) names += std::string(names.empty() ? "" : " ") + c.spec->name;
  return names;
}

// Gives one space-separated list for compgen, such as "--output -o --format".
std::string OptionWords(std::span<const OptionSpec> options) {
  std::string words;
  for (const OptionSpec& o : options) {
    words += std::string(words.empty() ? "" : " ") + o.name;
    if (o.alias != nullptr) words += std::string(" ") + o.alias;
  }
  return words;
}

// "toolpath|pass" lists the choices of a value; "FILE.svg|.png" names a file.
bool IsChoiceList(const char* value) {
  // A value without a bar, such as "FILE", names something to fill in, not a choice.
  if (std::strchr(value, '|') == nullptr) return false;
  for (const char* p = value; *p != '\0'; ++p) {
    // One character other than a bar or a lower-case letter rules the list out: "svg|png|pdf"
    // passes, "WIDTHxHEIGHT|auto" would not.
    if (!(*p == '|' || (*p >= 'a' && *p <= 'z'))) return false;
  }
  return true;
}

// The order of the printed parts matters: the value of an option is completed before actions or
// options are considered.
void PrintCommandCase(std::FILE* out, const CommandSpec& spec) {
  std::fprintf(out, "    %s)\n      case \"$prev\" in\n", spec.name);
  for (const OptionSpec& o : spec.options) {
    // A switch takes no value, so the word after it is completed like any other.
    if (o.value == nullptr) continue;
    std::string names = o.name;
    // Here the bar is shell syntax: "--output|-o)" matches either spelling in the case.
    if (o.alias != nullptr) names += std::string("|") + o.alias;
    if (IsChoiceList(o.value)) {
      std::string choices = o.value;
      // compgen -W wants words apart by spaces: "toolpath|pass" becomes "toolpath pass".
      for (char& c : choices) c = c == '|' ? ' ' : c;
      std::fprintf(out, "        %s) COMPREPLY=($(compgen -W '%s' -- \"$cur\")); return ;;\n",
                   names.c_str(), choices.c_str());
    } else {
      // Returning with COMPREPLY empty is what brings up file names.
      std::fprintf(out, "        %s) return ;;\n", names.c_str());
    }
  }
  std::fprintf(out, "      esac\n");
  // The help command is recognised by the address of its spec; its argument is a command, so it is
  // offered all command names in place of a fixed list.
  const std::string actions = &spec == &kHelpCommand ? CommandNames()
                              : spec.actions != nullptr ? spec.actions
                                                        : "";
  if (!actions.empty()) {
    std::fprintf(out,
                 "      if [ \"$cword\" -eq 2 ]; then COMPREPLY=($(compgen -W '%s' -- \"$cur\")); "
                 "return; fi\n",
                 actions.c_str());
  }
  std::fprintf(out, "      opts='--help %s' ;;\n", OptionWords(spec.options).c_str());
}

}  // namespace

// The result is 1 for success, not an exit status; for another shell nothing is written.
int PrintCompletion(const std::string& shell, std::FILE* out) {
  if (shell != "bash") return 0;
  std::fprintf(out,
               "# bash completion for usipost, made by usipost --completion bash from its "
               "command table.\n"
               "_usipost() {\n"
               "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
               "  local cword=$COMP_CWORD opts=''\n"
               "  COMPREPLY=()\n"
               "  if [ \"$cword\" -eq 1 ]; then\n"
               "    COMPREPLY=($(compgen -W '%s %s' -- \"$cur\"))\n"
               "    return\n"
               "  fi\n"
               "  case \"${COMP_WORDS[1]}\" in\n",
               CommandNames().c_str(), OptionWords(GlobalOptions()).c_str());
  for (const Command& c : Commands()) PrintCommandCase(out, *c.spec);
  std::fprintf(out,
               "    *) return ;;\n"
               "  esac\n"
               "  # Options when the word starts with '-'; else file names (complete -o default).\n"
               "  if [[ $cur == -* ]]; then COMPREPLY=($(compgen -W \"$opts\" -- \"$cur\")); fi\n"
               "}\n"
               "complete -o default -F _usipost usipost\n");
  return 1;
}

}  // namespace usipost::cli
