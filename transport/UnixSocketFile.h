// The listening Unix socket an engine on this machine connects to (Xdebug's
// xdebug.client_host=unix:///PATH). Only the user may reach it: the socket
// file is made with mode 0600, in a folder that is the user's own and that
// nobody else may write to (so nobody can put another file in its place).
#pragma once

#include <string>

// A listening socket's descriptor for path, or -1 with error saying why not
// and what to do. A socket file left by an ended program (nobody accepts on
// it) is replaced; any other file there is left alone and refused.
int OpenUnixListenSocket(const std::string& path, std::string& error);
