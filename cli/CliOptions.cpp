/*
 * Turns the command line into a TCliOptions, reading the arguments from left to right. Each
 * --name=value is split first, or the value is fetched from the next argument, and the value then
 * goes to the parser or check of its option. The first bad argument ends the parsing with a text
 * in error, and what earlier arguments set stays in options. Rules that involve two options are
 * checked after the loop, so the order in which they are typed does not matter.
 */
#include "cli/CliOptions.h"

#include <charconv>

namespace {

bool ParsePort(const std::string& text, quint16& port) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that is not a digit, so "90x" leaves ptr before end
  // and is refused. 65535 passes and 65536 does not. 0 passes too; ParseProxyAddress refuses it by
  // itself.
  if (text.empty() || ec != std::errc() || ptr != end || value > 65535) return false;
  port = static_cast<quint16>(value);
  return true;
}

// HOST:PORT, [IPV6]:PORT, or HOST alone for the proxy's usual port.
bool ParseProxyAddress(const std::string& text, std::string& host, quint16& port) {
  // "[::1]:9001" gives host "::1" and port text "9001". Without brackets a single colon splits
  // host from port, while text with two or more colons is taken whole as an IPv6 host, so "::1"
  // has no port text.
  std::string h = text;
  std::string p;
  if (h.rfind('[', 0) == 0) {
    const size_t close = h.find(']');
    if (close == std::string::npos) return false;
    if (close + 1 < h.size()) {
      if (h[close + 1] != ':') return false;
      p = h.substr(close + 2);
    }
    h = h.substr(1, close - 1);
  } else if (const size_t colon = h.rfind(':'); colon != std::string::npos && h.find(':') == colon) {
    p = h.substr(colon + 1);
    h.resize(colon);
  }
  if (h.empty()) return false;
  // With no port text the caller's port is left alone, which is how the 9001 of TCliOptions
  // survives. The host is stored only after this check, so a bad port leaves it unchanged.
  if (!p.empty() && (!ParsePort(p, port) || port == 0)) return false;
  host = h;
  return true;
}

}  // namespace

bool ParseMapRow(const std::string& text, TMapRow& row) {
  TMapRow fields;
  size_t start = 0;
  for (;;) {
    size_t semi = text.find(';', start);
    fields.push_back(text.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  // Fields may be empty: ";;/srv;/work" gives "", "", "/srv" and "/work". A semicolon after the
  // fourth field opens a fifth, and the row is refused. The caller's row is written only on
  // success.
  if (fields.size() != 4) return false;
  row = std::move(fields);
  return true;
}

TCliParse ParseCliOptions(const std::vector<std::string>& args, TCliOptions& options,
                          std::string& error) {
  // Tells a typed --local-setup or --no-local-setup from the default, so that --map changes
  // local_setup only when the user has not chosen.
  bool local_setup_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool inline_value = false;
    // Only names with two dashes are split, and at the first equals sign: "--php=php -d a=b" gives
    // the value "php -d a=b".
    if (size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
      inline_value = true;
    }
    // Everything after the script is the script's own.
    if (name == "--run" && !inline_value) {
      if (i + 1 == args.size()) {
        error = "option --run needs a script";
        return TCliParse::Error;
      }
      options.run_script = args[i + 1];
      // i is --run and i + 1 the script, so its arguments start at i + 2. The check above makes
      // that at most args.end(), which gives an empty list.
      options.run_arguments.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 2, args.end());
      break;
    }
    // An option with a value must be named here as well as in the chain below. Otherwise its
    // =VALUE form is refused, and a value in the next argument is read as an option.
    const bool takes_value = name == "--port" || name == "--bind" || name == "--map" || name == "--php" ||
                             name == "--proxy" || name == "--idekey" || name == "--max-connections" ||
                             name == "--skip";
    if (takes_value && !inline_value) {
      if (i + 1 == args.size()) {
        error = "option " + name + " needs a value";
        return TCliParse::Error;
      }
      // Moving i on keeps the loop from reading the value as an option of its own.
      value = args[++i];
    } else if (!takes_value && inline_value) {
      error = "option " + name + " takes no value";
      return TCliParse::Error;
    }

    if (name == "--port") {
      std::string why;
      if (!ParseListenEndpoints(value, options.endpoints, why)) {
        error = "bad port \"" + value + "\": " + why;
        return TCliParse::Error;
      }
    } else if (name == "--proxy") {
      if (!ParseProxyAddress(value, options.proxy_host, options.proxy_port)) {
        error = "bad proxy \"" + value + "\": expected HOST:PORT (the proxy's IDE port, usually 9001)";
        return TCliParse::Error;
      }
    } else if (name == "--idekey") {
      // The proxy splits its commands at spaces.
      if (value.empty() || value.find_first_of(" \t") != std::string::npos) {
        error = "bad IDE key \"" + value + "\": expected one word, as xdebug.idekey";
        return TCliParse::Error;
      }
      options.proxy_idekey = value;
    } else if (name == "--max-connections") {
      int n = 0;
      const char* end = value.data() + value.size();
      auto [ptr, ec] = std::from_chars(value.data(), end, n);
      if (value.empty() || ec != std::errc() || ptr != end || n < 0) {
        error = "bad --max-connections \"" + value + "\": expected a number of engines (0: no limit)";
        return TCliParse::Error;
      }
      options.max_connections = n;
    } else if (name == "--skip") {
      if (value.empty()) {
        error = "option --skip needs a pattern, such as */favicon.ico";
        return TCliParse::Error;
      }
      // Patterns add up over several --skip options, as rows do for --map, while a second --php or
      // --idekey replaces the first.
      options.skip_paths.push_back(value);
    } else if (name == "--bind") {
      if (!options.bind.setAddress(QString::fromStdString(value))) {
        error = "bad bind address \"" + value + "\"";
        return TCliParse::Error;
      }
    } else if (name == "--map") {
      TMapRow row;
      if (!ParseMapRow(value, row)) {
        error = "bad mapping \"" + value + "\": expected IP;IDEKEY;REMOTE;LOCAL";
        return TCliParse::Error;
      }
      options.maps.push_back(std::move(row));
    } else if (name == "--php") {
      if (value.find_first_not_of(" \t") == std::string::npos) {
        error = "option --php needs a program";
        return TCliParse::Error;
      }
      options.php_command = value;
    } else if (name == "--no-local-setup") {
      // Of --no-local-setup and --local-setup the last one typed wins.
      options.local_setup = false;
      local_setup_given = true;
    } else if (name == "--local-setup") {
      options.local_setup = true;
      local_setup_given = true;
    } else if (name == "--no-output") {
      options.copy_output = false;
    } else if (name == "--return-value") {
      options.return_value = true;
    } else if (name == "--use-source") {
      options.use_source = true;
    } else if (name == "--trace") {
      options.trace = true;
    } else if (name == "--help" || name == "-h") {
      // Help ends the parsing at once: arguments after it are not looked at, but a bad one before
      // it has already returned an error.
      return TCliParse::Help;
    } else {
      error = "unknown option \"" + args[i] + "\"";
      return TCliParse::Error;
    }
  }
  // A row given here is meant to be used; local_setup would take every
  // engine path for a local one before the rows are looked at.
  if (!options.maps.empty() && !local_setup_given) options.local_setup = false;
  // The two tests differ exactly when one of host and key is given without the other, so both or
  // neither pass.
  if (options.proxy_host.empty() != options.proxy_idekey.empty()) {
    error = options.proxy_host.empty() ? "option --idekey needs --proxy HOST:PORT"
                                       : "option --proxy needs --idekey KEY: the key the proxy routes to you";
    return TCliParse::Error;
  }
  return TCliParse::Run;
}

// The text is a string literal, so the pointer stays valid and the caller frees nothing.
const char* CliUsage() {
  return "usage: vireo-dbgp [--port N[,N|,unix:PATH]...] [--bind ADDR] [--proxy HOST:PORT --idekey KEY]\n"
         "                  [--map \"IP;IDEKEY;REMOTE;LOCAL\"]... [--max-connections N] [--skip PATTERN]...\n"
         "                  [--no-local-setup | --local-setup] [--use-source] [--no-output] [--return-value]\n"
         "                  [--trace] [--php COMMAND] [--run FILE.php [ARGS...]]\n"
         "Listens for DBGp engines (port 9003 on all addresses unless given; --port 0\n"
         "lets the system choose; --port 9003,9000,unix:/run/user/1000/xdebug.sock\n"
         "listens on each at once). With --proxy it registers with that DBGp proxy\n"
         "under KEY while it listens. Lines on standard input go to the active engine as\n"
         "they are; lines that begin with a dot are commands:\n"
         "  .run .step_into .step_over .step_out .stop .stack .breakpoints .contexts .quit\n"
         "  .engines  .switch N\n"
         "  .context N [DEPTH]  .break FILE LINE  .log FILE LINE MESSAGE  .eval EXPR  .get EXPR\n"
         "  .page EXPR N  .set EXPR VALUE  .feature NAME VALUE  .source URI\n"
         "  .catch NAME (an exception class, or a PHP error kind: Notice, Warning,\n"
         "  Deprecated, \"Fatal error\", * for all)\n"
         "--map turns local_setup off unless --local-setup is given too. Breakpoints\n"
         "are kept and set again in each engine that connects. The script's output\n"
         "is copied to stream records unless --no-output is given. With --return-value\n"
         "a step out stops at the function's end, its value first in .context 0.\n"
         "A new engine becomes the active one unless the active one is stopped; it\n"
         "then waits (.engines lists them, .switch N chooses). --max-connections lets\n"
         "engines beyond N go (detach); an engine whose first file or request path\n"
         "matches a --skip pattern (* any characters, ? one) runs on unlisted.\n"
         "--run starts FILE.php with ARGS under PHP with Xdebug (--php, default php)\n"
         "against this listener, in the current folder, and ends when it ends, with\n"
         "its exit status.\n";
}
