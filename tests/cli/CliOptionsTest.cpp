/*
 * Feeds argument lists to ParseCliOptions and checks the outcome it returns (Run, Help or Error),
 * the fields it fills in TCliOptions and the text it leaves in the error string. Each call gets a
 * newly made TCliOptions, so a field that no argument touched shows its default. Good command
 * lines are written out test by test, while refused ones sit in a table, each with a part of the
 * message it must give. ParseMapRow, which splits one mapping row into four fields, is also called
 * directly.
 */
#include <gtest/gtest.h>

#include "cli/CliOptions.h"

namespace {

TEST(CliOptions, DefaultsAreThoseOfThePlugin) {
  TCliOptions o;
  std::string error;
  ASSERT_EQ(ParseCliOptions({}, o, error), TCliParse::Run);
  EXPECT_EQ(o.endpoints, (std::vector<TListenEndpoint>{{{}, 9003}}));
  EXPECT_EQ(o.bind, QHostAddress(QHostAddress::Any));
  EXPECT_TRUE(o.maps.empty());
  EXPECT_TRUE(o.local_setup);
  EXPECT_FALSE(o.use_source);
  EXPECT_FALSE(o.trace);
  EXPECT_TRUE(o.copy_output);
}

// An explicit --local-setup wins on either side of --map, so the effect of a row on local_setup
// cannot simply be whatever the last argument said. The copy_output column shows that --no-output
// changes that field alone.
TEST(CliOptions, MapRowTurnsLocalSetupOffUnlessItIsAskedFor) {
  const struct {
    std::vector<std::string> args;
    bool local_setup;
    bool copy_output;
  } cases[] = {
      {{}, true, true},
      {{"--map", ";;file:///var/www/;/home/me/www/"}, false, true},
      {{"--local-setup", "--map", ";;file:///var/www/;/home/me/www/"}, true, true},
      {{"--map", ";;file:///var/www/;/home/me/www/", "--local-setup"}, true, true},
      {{"--no-local-setup"}, false, true},
      {{"--local-setup", "--no-output"}, true, false},
  };
  for (const auto& c : cases) {
    TCliOptions o;
    std::string error;
    ASSERT_EQ(ParseCliOptions(c.args, o, error), TCliParse::Run) << error;
    EXPECT_EQ(o.local_setup, c.local_setup) << testing::PrintToString(c.args);
    EXPECT_EQ(o.copy_output, c.copy_output) << testing::PrintToString(c.args);
  }
}

// A value may follow as the next argument or after "=". --map and --skip may be repeated: their
// values add up in the order given, so the order of rows and patterns is part of the result.
TEST(CliOptions, EveryOptionInBothForms) {
  TCliOptions o;
  std::string error;
  ASSERT_EQ(ParseCliOptions({"--port", "0", "--bind=127.0.0.1", "--map", "10.0.0.5;KEY;file:///var/www/;/home/me/www/",
                             "--map=;;file:///srv/;DBGP:", "--no-local-setup", "--use-source", "--trace",
                             "--max-connections", "3", "--skip", "*/favicon.ico", "--skip=*/vendor/*"},
                            o, error),
            TCliParse::Run)
      << error;
  EXPECT_EQ(o.endpoints, (std::vector<TListenEndpoint>{{{}, 0}}));
  EXPECT_EQ(o.bind, QHostAddress("127.0.0.1"));
  ASSERT_EQ(o.maps.size(), 2u);
  EXPECT_EQ(o.maps[0], (TMapRow{"10.0.0.5", "KEY", "file:///var/www/", "/home/me/www/"}));
  EXPECT_EQ(o.maps[1], (TMapRow{"", "", "file:///srv/", "DBGP:"}));
  EXPECT_FALSE(o.local_setup);
  EXPECT_TRUE(o.use_source);
  EXPECT_TRUE(o.trace);
  EXPECT_EQ(o.max_connections, 3);
  EXPECT_EQ(o.skip_paths, (std::vector<std::string>{"*/favicon.ico", "*/vendor/*"}));
}

// The script's own options may look like ours: after --run FILE they are
// the script's, --help and --port included.
TEST(CliOptions, EverythingAfterTheRunScriptIsTheScripts) {
  TCliOptions o;
  std::string error;
  // The same option stands on both sides of --run: "--port 0" before it sets the endpoint, "--port
  // 1" after it must leave that endpoint at 0 and arrive in run_arguments untouched, as must "Ann
  // B" with its blank.
  ASSERT_EQ(ParseCliOptions({"--port", "0", "--php=php -n", "--run", "app.php", "--port", "1", "--help", "Ann B"}, o,
                            error),
            TCliParse::Run)
      << error;
  EXPECT_EQ(o.endpoints, (std::vector<TListenEndpoint>{{{}, 0}}));
  EXPECT_EQ(o.php_command, "php -n");
  EXPECT_EQ(o.run_script, "app.php");
  EXPECT_EQ(o.run_arguments, (std::vector<std::string>{"--port", "1", "--help", "Ann B"}));
  TCliOptions plain;
  ASSERT_EQ(ParseCliOptions({}, plain, error), TCliParse::Run);
  EXPECT_TRUE(plain.run_script.empty());
  EXPECT_EQ(plain.php_command, "php");
}

TEST(CliOptions, HelpStopsParsing) {
  TCliOptions o;
  std::string error;
  // --bogus alone is an error, so getting Help here shows that nothing after --help is looked at.
  EXPECT_EQ(ParseCliOptions({"--help", "--bogus"}, o, error), TCliParse::Help);
}

struct BadOptionCase {
  std::vector<std::string> args;
  const char* error_part;
};

class CliBadOption : public testing::TestWithParam<BadOptionCase> {};

TEST_P(CliBadOption, IsRefusedWithAReason) {
  TCliOptions o;
  std::string error;
  EXPECT_EQ(ParseCliOptions(GetParam().args, o, error), TCliParse::Error);
  // The table holds a part of the message, so wording around it may change without breaking a row.
  EXPECT_NE(error.find(GetParam().error_part), std::string::npos) << error;
}

// Some rows sit right at a limit: 65536 is one more than the highest TCP port, and "a;b;c" and
// "a;b;c;d;e" have one field too few and one too many. In "--trace --map" the first option is fine
// and the message must name the second.
INSTANTIATE_TEST_SUITE_P(
    Table, CliBadOption,
    testing::Values(BadOptionCase{{"--bogus"}, "unknown option \"--bogus\""},
                    BadOptionCase{{"9003"}, "unknown option \"9003\""},
                    BadOptionCase{{"--port"}, "--port needs a value"},
                    BadOptionCase{{"--port", "65536"}, "bad port \"65536\""},
                    BadOptionCase{{"--port", "-1"}, "bad port"},
                    BadOptionCase{{"--port", "90x"}, "bad port"},
                    BadOptionCase{{"--port="}, "bad port \"\""},
                    BadOptionCase{{"--bind", "localhost.example"}, "bad bind address"},
                    BadOptionCase{{"--bind", "300.1.1.1"}, "bad bind address"},
                    BadOptionCase{{"--map", "a;b;c"}, "bad mapping \"a;b;c\""},
                    BadOptionCase{{"--map", "a;b;c;d;e"}, "bad mapping"},
                    BadOptionCase{{"--trace=1"}, "--trace takes no value"},
                    BadOptionCase{{"--trace", "--map"}, "--map needs a value"},
                    BadOptionCase{{"--run"}, "--run needs a script"},
                    BadOptionCase{{"--run=app.php"}, "--run takes no value"},
                    BadOptionCase{{"--php", " "}, "--php needs a program"},
                    BadOptionCase{{"--max-connections", "-1"}, "bad --max-connections \"-1\""},
                    BadOptionCase{{"--max-connections", "two"}, "bad --max-connections"},
                    BadOptionCase{{"--skip="}, "--skip needs a pattern"}));

// Three semicolons always part four fields, even when all are empty, and blanks inside a field
// belong to it. The second parse reuses the same row, so it has to overwrite what the first one
// left.
TEST(CliMapRow, KeepsEmptyFields) {
  TMapRow row;
  ASSERT_TRUE(ParseMapRow(";;;", row));
  EXPECT_EQ(row, (TMapRow{"", "", "", ""}));
  ASSERT_TRUE(ParseMapRow(";;file:///var/my site/;/home/me/my site/", row));
  EXPECT_EQ(row[2], "file:///var/my site/");
  EXPECT_EQ(row[3], "/home/me/my site/");
}

}  // namespace
