// A header as a lower layer must not be written: it reaches into the
// protocol client and into Qt. The layer checker's own test reads it.
#pragma once

#include <string>

#include "mapping/MapRows.h"
#include "protocol/DbgpTypes.h"
#include <QString>
