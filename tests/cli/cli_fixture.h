// A vireo-dbgp session as the CLI tests start it: tracing, listening on a
// free port of 127.0.0.1, its output kept and its end noted.
#pragma once

#include <gtest/gtest.h>

#include <QHostAddress>

#include <memory>
#include <sstream>
#include <string>

#include "cli/CliSession.h"

class CliSessionFixture : public testing::Test {
 protected:
  void Start(TCliOptions o = {}) {
    o.bind = QHostAddress(QHostAddress::LocalHost);
    // A test that names no ports of its own gets a free one.
    if (o.endpoints == TCliOptions{}.endpoints) o.endpoints = {{{}, 0}};
    o.trace = true;
    session = std::make_unique<TCliSession>(o, out, err);
    session->OnFinished([this](int status) { finished = status; });
    std::string error;
    ASSERT_TRUE(session->Start(&error)) << error;
  }

  std::ostringstream out, err;
  std::unique_ptr<TCliSession> session;
  int finished = -1;
};
