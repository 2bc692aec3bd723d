// Mechanics of driving a connection that every front end shares: giving it
// the path-mapping settings and taking the protocol log lines it collected.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "config/VireoConfig.h"
#include "protocol/DbgpTypes.h"

class TDbgpConnection;

// What every front end asks of an engine once its init has come, in this
// order: every name and value exact (extended properties, first), what the
// engine says unasked (notifications: warnings, xdebug_notify()) and where
// breakpoints really are (resolved breakpoints), each where the engine has
// it, the limits of what it sends
// (from config), and, with copy_output, a copy of the script's output.
void StartEngine(TDbgpConnection& sock, const TVireoNppPluginConfig& config, bool copy_output);
// The limits of what the engine sends: max_depth, max_children as the size
// of one page (EnginePageSize), max_data.
void SendFeatureLimits(TDbgpConnection& sock, const TVireoNppPluginConfig& config);
// The engine builds an answer whole before it sends a byte of it, and a list
// of tens of thousands of children takes it seconds; so it is asked for
// pages of at most kMaxEnginePage children, and the windows fetch further
// pages as the user comes to them. The user's max_children (how many a list
// shows before "… N more") is split into pages of equal size, so that whole
// pages make up at least that many and exceed it by less than one child a
// page.
inline constexpr int kMaxEnginePage = 100;
int EnginePageSize(int max_children);

void ApplyMappingSettings(TDbgpConnection& sock, const TMaps& maps, bool use_source, bool local_setup);
// The largest packet and the total of source copies a connection takes, in
// MiB as the settings give them, and the number of those copies; a value
// that is no positive size keeps the connection's default.
void ApplyInputLimits(TDbgpConnection& sock, const TVireoNppPluginConfig& config);
// The log lines collected since the last call; the connection's list is
// empty afterwards.
std::vector<std::string> TakeDebugData(TDbgpConnection& sock);
// Reads what has arrived, then hands the read's log lines followed by one
// "----" to show, also when a packet could not be handled (the error then
// goes on to the caller).
void ReadThenShowLog(TDbgpConnection& sock, const std::function<void(const std::vector<std::string>&)>& show);
