// Path-mapping rows, as the settings keep them and the mapper reads them.
#pragma once

#include <string>
#include <vector>

// Remote IP, IDE key, remote path prefix, local path prefix (or "DBGP:" for a
// source copy).
using TMapRow = std::vector<std::string>;
using TMaps = std::vector<TMapRow>;
