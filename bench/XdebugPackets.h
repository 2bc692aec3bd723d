// Packets in the exact shape Xdebug 3.2 sends them, generated so that the
// benchmarks need no captured files.
#pragma once

#include <string>
#include <string_view>

// The XML of Xdebug's answer to "context_get -c 0" at the break of a script
// that fills $big with `elements` values of mixed kinds: ints, UTF-8 keys and
// strings, arrays nested three deep, objects of class Point with public,
// protected and private members, floats, null, booleans, and strings longer
// than max_data that the engine cuts in the middle of a UTF-8 character.
// Engine settings: max_children 100000, max_depth 3, max_data 1024. With
// 20,000 elements this is about 8.4 MB and holds 55,005 property elements.
//
// With extended properties on (feature extended_properties 1), the engine
// sends every property whose name or value is not plain ASCII text with its
// name, full name and value as Base64 child elements; that answer is about
// 9.3 MB.
enum class TPropertyForm { Standard, Extended };
std::string LargeContextGetXml(int elements, int transaction_id = 6,
                               TPropertyForm form = TPropertyForm::Standard);

// Xdebug's answer to "step_over" stopping at a line.
std::string StepOverResponseXml(int transaction_id);

// Frames XML as the engine does on the wire: length, NUL, XML, NUL.
std::string FramePacket(std::string_view xml);
// The same in the XML's own buffer: no second copy of a large packet exists
// at any moment, which keeps a peak-memory baseline honest.
std::string FramePacket(std::string&& xml);
