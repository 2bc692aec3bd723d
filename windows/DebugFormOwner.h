// What a tool window needs of the main debugger window that owns it.
#pragma once

class TDbgpConnection;

class IDebugFormOwner {
 public:
  virtual ~IDebugFormOwner() = default;
  // The connection the user works with, or null when there is none. Its
  // `state` tells whether the engine can answer requests now (dsBreak).
  virtual TDbgpConnection* ActiveConnection() = 0;
  // How many children of a list the trees show before its "… N more" row,
  // fetching the engine's pages as the rows come into view; 0 shows what the
  // engine sent with the list, and further pages only when that row is
  // opened.
  virtual int ChildrenShown() { return 0; }
};
