// Pieces every tool-window test needs: an owner whose active connection the
// test chooses, and message boxes that must not appear.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "protocol/DbgpPlatform.h"
#include "windows/DebugFormOwner.h"

class TDbgpConnection;

class FakeOwner : public IDebugFormOwner {
 public:
  TDbgpConnection* ActiveConnection() override { return active; }
  int ChildrenShown() override { return children_shown; }
  TDbgpConnection* active = nullptr;
  int children_shown = 0;
};

class UnexpectedMessages : public IUserMessages {
 public:
  void ShowMessage(const std::string& text) override { ADD_FAILURE() << "message box: " << text; }
};
