/*
 * Runs ParseCliCommand over two tables: lines it must accept, with the exact command expected, and
 * lines it must refuse, with a piece of the expected error. Each row becomes a test of its own
 * through gtest's value parameters. Both suites start every row with a fresh command and error
 * string, so no row depends on another.
 */
#include <gtest/gtest.h>

#include "cli/CliCommand.h"

namespace {

using K = TCliCommandKind;

// A line and the command it must give. text is the file, expression, name or raw line, value the
// second text (a log message, or what .set and .feature assign), and number the numeric argument.
struct CommandCase {
  std::string line;
  K kind;
  std::string text;
  std::string value;
  int number;
  // -1 means that no depth was given: ".context 0" leaves -1, while ".context 1 2" gives 2.
  int depth;
};

class CliCommandParse : public testing::TestWithParam<CommandCase> {};

TEST_P(CliCommandParse, Reads) {
  const CommandCase& c = GetParam();
  TCliCommand cmd;
  std::string error;
  // ASSERT, not EXPECT: after a refusal the fields of cmd tell nothing, so comparing them would
  // only add noise.
  ASSERT_TRUE(ParseCliCommand(c.line, cmd, error)) << c.line << ": " << error;
  // Every field is compared, also those the command does not use, which must be "", 0 and -1.
  EXPECT_EQ(cmd.kind, c.kind) << c.line;
  EXPECT_EQ(cmd.text, c.text) << c.line;
  EXPECT_EQ(cmd.value, c.value) << c.line;
  EXPECT_EQ(cmd.number, c.number) << c.line;
  EXPECT_EQ(cmd.depth, c.depth) << c.line;
}

// The rows pin how a line is split. An unquoted .break file may hold blanks, because the line
// number is the last word: "/tmp/my dir/a b.php   7" gives 7 and the path before it. .set ends its
// expression at the first blank outside brackets, parentheses and quotes, so "$o->f(1, 2) 3 + 4"
// gives "$o->f(1, 2)" and "3 + 4", and the ] inside the quotes of $a['x]'] does not close the
// bracket. Trailing blanks are dropped from a log message but kept in a raw line.
INSTANTIATE_TEST_SUITE_P(
    Table, CliCommandParse,
    testing::Values(
        // Anything without a leading dot goes out exactly as typed.
        CommandCase{"status -i 5", K::Raw, "status -i 5", "", 0, -1},
        CommandCase{" .run", K::Raw, " .run", "", 0, -1},
        CommandCase{"eval -i 1 -- JGEgKyAx  ", K::Raw, "eval -i 1 -- JGEgKyAx  ", "", 0, -1},
        CommandCase{".run", K::Run, "", "", 0, -1},
        CommandCase{".step_into", K::StepInto, "", "", 0, -1},
        CommandCase{".step_over ", K::StepOver, "", "", 0, -1},
        CommandCase{".step_out", K::StepOut, "", "", 0, -1},
        CommandCase{".stop", K::Stop, "", "", 0, -1},
        CommandCase{".stack", K::Stack, "", "", 0, -1},
        CommandCase{".breakpoints", K::Breakpoints, "", "", 0, -1},
        CommandCase{".contexts", K::Contexts, "", "", 0, -1},
        CommandCase{".quit", K::Quit, "", "", 0, -1},
        CommandCase{".engines", K::Engines, "", "", 0, -1},
        CommandCase{".switch 3", K::Switch, "", "", 3, -1},
        CommandCase{".context 0", K::Context, "", "", 0, -1},
        CommandCase{".context 1 2", K::Context, "", "", 1, 2},
        CommandCase{".break /tmp/a.php 12", K::Break, "/tmp/a.php", "", 12, -1},
        CommandCase{".log /tmp/a.php 12 i is {$i}  ", K::Log, "/tmp/a.php", "i is {$i}", 12, -1},
        CommandCase{".break /tmp/my dir/a b.php   7", K::Break, "/tmp/my dir/a b.php", "", 7, -1},
        // A file in double quotes, a quote in it written twice, for each
        // command that takes a file.
        CommandCase{".log \"/tmp/my dir/a.php\" 12 i is {$i}", K::Log, "/tmp/my dir/a.php", "i is {$i}", 12, -1},
        CommandCase{".log \"/tmp/a.php\"   3 say \"hi\"", K::Log, "/tmp/a.php", "say \"hi\"", 3, -1},
        CommandCase{".log /tmp/a.php 3 say \"hi\"", K::Log, "/tmp/a.php", "say \"hi\"", 3, -1},
        CommandCase{".break \"/tmp/my dir/a b.php\" 7", K::Break, "/tmp/my dir/a b.php", "", 7, -1},
        CommandCase{".break \"/tmp/say \"\"hi\"\".php\" 3", K::Break, "/tmp/say \"hi\".php", "", 3, -1},
        CommandCase{".source \"file:///tmp/my dir/a.php\"", K::Source, "file:///tmp/my dir/a.php", "", 0, -1},
        CommandCase{".eval $a + 1", K::Eval, "$a + 1", "", 0, -1},
        CommandCase{".get $a[\"my key\"]", K::Get, "$a[\"my key\"]", "", 0, -1},
        CommandCase{".feature max_data 2048", K::Feature, "max_data", "2048", 0, -1},
        CommandCase{".source file:///tmp/a.php", K::Source, "file:///tmp/a.php", "", 0, -1},
        CommandCase{".page $items 2", K::Page, "$items", "", 2, -1},
        CommandCase{".page $a[\"my key\"]  0", K::Page, "$a[\"my key\"]", "", 0, -1},
        CommandCase{".set $n 42", K::Set, "$n", "42", 0, -1},
        CommandCase{".set $a[\"my key\"] \"a b\"", K::Set, "$a[\"my key\"]", "\"a b\"", 0, -1},
        CommandCase{".set $o->f(1, 2) 3 + 4", K::Set, "$o->f(1, 2)", "3 + 4", 0, -1},
        CommandCase{".set $a['x]'] 1", K::Set, "$a['x]']", "1", 0, -1}));

struct BadCommandCase {
  std::string line;
  // Looked for anywhere in the message, so a row may give the whole usage text or just its start.
  const char* error_part;
};

class CliCommandRefused : public testing::TestWithParam<BadCommandCase> {};

TEST_P(CliCommandRefused, SaysWhy) {
  TCliCommand cmd;
  std::string error;
  EXPECT_FALSE(ParseCliCommand(GetParam().line, cmd, error)) << GetParam().line;
  EXPECT_NE(error.find(GetParam().error_part), std::string::npos) << error;
}

// These rows mark the limits. .break, .log and .switch refuse 0, while the table above accepts 0
// for .context and .page; a negative page or depth is refused. A number must be the whole word, so
// 1x fails. A quoted file must be closed, not empty and followed by a blank, so "/tmp/a.php"12
// fails. In the last row the only blank after the command's own is inside quotes, where it does
// not separate, so .set finds no value.
INSTANTIATE_TEST_SUITE_P(
    Table, CliCommandRefused,
    testing::Values(BadCommandCase{".runn", "unknown command .runn"},
                    BadCommandCase{".", "unknown command ."},
                    BadCommandCase{".run now", ".run takes no arguments"},
                    BadCommandCase{".context", "usage: .context N [DEPTH]"},
                    BadCommandCase{".context x", "usage: .context"},
                    BadCommandCase{".context 0 -1", "usage: .context"},
                    BadCommandCase{".break /tmp/a.php", "usage: .break FILE LINE"},
                    BadCommandCase{".log /tmp/a.php 12", "usage: .log FILE LINE MESSAGE"},
                    BadCommandCase{".log /tmp/a.php x msg", "usage: .log FILE LINE MESSAGE"},
                    BadCommandCase{".log /tmp/a.php 0 msg", "usage: .log FILE LINE MESSAGE"},
                    BadCommandCase{".log \"/tmp/my dir/a.php 12 msg", "usage: .log FILE LINE MESSAGE"},
                    BadCommandCase{".log \"/tmp/a.php\"12 msg", "usage: .log FILE LINE MESSAGE"},
                    BadCommandCase{".log \"\" 12 msg", "usage: .log FILE LINE MESSAGE"},
                    BadCommandCase{".log \"/tmp/my dir/a.php\" 12", "usage: .log FILE LINE MESSAGE"},
                    BadCommandCase{".break \"/tmp/a b.php\" 7 8", "usage: .break FILE LINE"},
                    BadCommandCase{".break \"/tmp/a b.php\"", "usage: .break FILE LINE"},
                    BadCommandCase{".source \"file:///tmp/a.php\" x", "usage: .source URI"},
                    BadCommandCase{".break 12", "usage: .break"},
                    BadCommandCase{".break /tmp/a.php 0", "usage: .break"},
                    BadCommandCase{".break /tmp/a.php 1x", "usage: .break"},
                    BadCommandCase{".eval", "usage: .eval EXPR"},
                    BadCommandCase{".get   ", "usage: .get EXPR"},
                    BadCommandCase{".source", "usage: .source URI"},
                    BadCommandCase{".feature max_data", "usage: .feature NAME VALUE"},
                    BadCommandCase{".page $a", "usage: .page EXPR N"},
                    BadCommandCase{".page $a -1", "usage: .page EXPR N"},
                    BadCommandCase{".page 2", "usage: .page EXPR N"},
                    BadCommandCase{".set $n", "usage: .set EXPR VALUE"},
                    BadCommandCase{".switch", "usage: .switch N"},
                    BadCommandCase{".switch 0", "usage: .switch N"},
                    BadCommandCase{".switch two", "usage: .switch N"},
                    BadCommandCase{".engines 2", ".engines takes no arguments"},
                    BadCommandCase{".set $a[\"my key\"]", "usage: .set EXPR VALUE"}));

}  // namespace
