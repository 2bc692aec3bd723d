// Command-line options of vireo-dbgp.
#pragma once

#include <string>
#include <vector>

#include <QHostAddress>

#include "config/ListenEndpoints.h"
#include "mapping/MapRows.h"

struct TCliOptions {
  // --port: TCP ports and Unix sockets, as listen_port of vireo.ini.
  std::vector<TListenEndpoint> endpoints = {{{}, 9003}};
  QHostAddress bind = QHostAddress(QHostAddress::Any);
  // --proxy HOST:PORT and --idekey KEY: the DBGp proxy registered with
  // while listening (empty host: none).
  std::string proxy_host;
  quint16 proxy_port = 9001;
  std::string proxy_idekey;
  TMaps maps;
  // The same defaults as the plugin's configuration file.
  bool local_setup = true;
  bool use_source = false;
  bool trace = false;
  // Ask each engine for a copy of the script's output (stream records).
  bool copy_output = true;
  // After a step out the engine stops at the function's end with the value
  // it returns (breakpoint_include_return_value).
  bool return_value = false;
  // --run: the script started under Xdebug against the listener, its
  // arguments, and the PHP program (with options of its own) to run it.
  std::string run_script;
  std::vector<std::string> run_arguments;
  std::string php_command = "php";
  // --max-connections N (0: no limit) and --skip PATTERN, as max_connections
  // and skip_paths of vireo.ini.
  int max_connections = 0;
  std::vector<std::string> skip_paths;
};

enum class TCliParse { Run, Help, Error };

// Exit status for a bad option or a port that cannot be opened.
constexpr int kCliUsageError = 2;
// Exit status of --run when PHP could not be started, as a shell's for a
// command it cannot run, and when the script was killed.
constexpr int kCliScriptNotStarted = 127;
constexpr int kCliScriptKilled = 128;

// args excludes the program name. On Error, error says what is wrong.
TCliParse ParseCliOptions(const std::vector<std::string>& args, TCliOptions& options,
                          std::string& error);

// "IP;IDEKEY;REMOTE;LOCAL" -> the four texts of a mapping row; false when the
// text does not hold exactly four fields.
bool ParseMapRow(const std::string& text, TMapRow& row);

const char* CliUsage();
