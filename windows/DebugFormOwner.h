// What a tool window needs of the main debugger window that owns it.
#pragma once

class TDbgpConnection;

class IDebugFormOwner {
 public:
  virtual ~IDebugFormOwner() = default;
  // The connection the user works with, or null when there is none. Its
  // `state` tells whether the engine can answer requests now (dsBreak).
  virtual TDbgpConnection* ActiveConnection() = 0;
};
