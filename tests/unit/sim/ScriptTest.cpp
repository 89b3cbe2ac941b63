/*
 * Hands whole scripts to runScript as text and compares the exit status, the output and the error
 * text, with splitWords also tested on its own. Tables of wrong scripts fix the exact wording of
 * the messages, and the later tests follow scripts that run: the limit on virtual time, very long
 * spans, stored settings, the ways to start and the clock. The list from scriptCommands is held
 * against both the misuse cases and the tables in the reference, so a new command needs a case
 * here and a row there before the tests pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "sim/Script.h"
#include "sim/ScriptCommands.h"

namespace {

using varnel::sim::Phase;
using varnel::sim::runScript;
using varnel::sim::scriptCommands;
using varnel::sim::ScriptError;
using varnel::sim::splitWords;

// What one script left behind: runScript's return value and everything it wrote to its two
// streams, kept apart so that a test can require the error text to be exact while only searching
// the output.
struct Result {
    int status;
    std::string out, err;
};

// Runs a script in memory with fresh streams and no limit on virtual time. Line numbers in the
// errors count from 1 at the start of this text.
Result run(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    int status = runScript(in, out, err);
    return {status, out.str(), err.str()};
}

// A well-formed UUID for the one peripheral the scripts use. Scripts must still declare it with
// 'peripheral' before a command such as 'rssi' can name it; without that they get the unknown
// peripheral error.
const char* const phone = "0D6A3C1E-5B7F-4E2A-9C11-2F3B4A5D6E01";

// Outside quotes, runs of spaces part words and a '#' drops the rest of the line, quoted text
// included.
TEST(SplitWords, QuotesEscapesAndComments) {
    // The raw literal passes the backslashes on untouched, so splitWords has to resolve them, not
    // the C++ compiler.
    auto words = splitWords(R"(name  "a b\n\t\"\\\x41\0z" plain # comment "ignored")");
    // Asserted rather than expected, because the lines below index into the words.
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0].text, "name");
    EXPECT_TRUE(words[1].quoted);
    // The length is given because the text holds a NUL, at which a plain C string would end. The
    // ten characters are a, space, b, newline, tab, quote, backslash, A (from \x41), NUL and z.
    EXPECT_EQ(words[1].text, std::string("a b\n\t\"\\A\0z", 10));
    EXPECT_EQ(words[2].text, "plain");
    EXPECT_TRUE(splitWords("   # only a comment").empty());
    // Within quotes a '#' is an ordinary character.
    EXPECT_EQ(splitWords(R"("#not a comment")")[0].text, "#not a comment");
}

// In order: a quote never closed, an escape that does not exist, \x with one hex digit instead of
// two, a quote opening in the middle of a word, and a backslash with nothing after it to escape.
TEST(SplitWords, MalformedQuotesAreErrors) {
    for (const char* line : {R"("open)", R"("bad \q escape")", R"("\x4")", R"(ab"cd")", R"("ends in \)"}) {
        SCOPED_TRACE(line);
        EXPECT_THROW(splitWords(line), ScriptError);
    }
}

// The whole error text is compared, so a script must stop at its first error and report that one
// alone, on the line where it stands.
TEST(Script, ErrorsNameTheLineAndExitWith2) {
    struct Case {
        std::string script, error;
    };
    // The 'blocks' cases show the order of its six arguments: peripheral, drop, shortest and
    // longest block, shortest and longest gap. Thus "15 6 2 60 180" fails because the longest
    // block, 2 s, is below the shortest, 6 s. In the 'learn' cases the earlier lines must succeed
    // for the error to fall on the last: a walk finished with no devices is accepted, it only
    // leaves no suggestion to use.
    const Case cases[] = {
        {"start\nfly away\n", "varnel-sim: line 2: unknown command 'fly'\n"},
        {"run 1\n", "varnel-sim: line 1: 'run' needs start first\n"},
        {"start\nat 2026-01-01 10:00:00\n", "varnel-sim: line 2: 'at' must come before start\n"},
        {"start\nstart\n", "varnel-sim: line 2: 'start' must come before start\n"},
        {"start\ndefaults a b c\n", "varnel-sim: line 2: 'defaults' must come before start\n"},
        {"at 2026-02-30 10:00:00\n", "varnel-sim: line 1: bad moment '2026-02-30 10:00:00'\n"},
        {"start\nrun -1\n", "varnel-sim: line 2: bad duration '-1'\n"},
        {"start\nrun 1x\n", "varnel-sim: line 2: bad duration '1x'\n"},
        {"peripheral not-a-uuid\n", "varnel-sim: line 1: bad UUID 'not-a-uuid'\n"},
        {std::string("rssi ") + phone + " -50\n",
         std::string("varnel-sim: line 1: unknown peripheral ") + phone + "\n"},
        {std::string("peripheral ") + phone + " colour red\n",
         "varnel-sim: line 1: unknown peripheral option 'colour'\n"},
        {std::string("peripheral ") + phone + " rssi\n", "varnel-sim: line 1: 'rssi' needs a value\n"},
        // Too short to schedule: the run would never end.
        {std::string("peripheral ") + phone + " every 0.0000001\n",
         "varnel-sim: line 1: bad interval '0.0000001'\n"},
        {"bluetooth maybe\n", "varnel-sim: line 1: expected on or off, got 'maybe'\n"},
        {"start\nshow everything\n", "varnel-sim: line 2: unknown show 'everything'\n"},
        {"start\nsleep now\n", "varnel-sim: line 2: 'sleep' takes 0 argument(s)\n"},
        {"name \"unterminated\n", "varnel-sim: line 1: unterminated quote\n"},
        {std::string("peripheral ") + phone + "\nblocks " + phone + " 15 2 6 60\n",
         "varnel-sim: line 2: 'blocks' takes 6 argument(s)\n"},
        {std::string("peripheral ") + phone + "\nblocks " + phone + " 15 6 2 60 180\n",
         "varnel-sim: line 2: the longest block is shorter than the shortest\n"},
        {std::string("peripheral ") + phone + "\nblocks " + phone + " 15 2 6 0 0\n",
         "varnel-sim: line 2: the gaps must be above 0 and in order\n"},
        {std::string("peripheral ") + phone + "\nblocks " + phone + " -15 2 6 60 180\n",
         "varnel-sim: line 2: bad drop '-15'\n"},
        {"unlock-after soon\n", "varnel-sim: line 1: bad duration 'soon'\n"},
        // Spans past the clock's range would come round as "now": work would run at once, or for ever.
        {std::string("peripheral ") + phone + " every 666666006666666660000001\n",
         "varnel-sim: line 1: bad interval '666666006666666660000001'\n"},
        {std::string("peripheral ") + phone + " connect-delay 1e300\n",
         "varnel-sim: line 1: bad delay '1e300'\n"},
        {"start\nrun 315360001\n", "varnel-sim: line 2: bad duration '315360001'\n"},
        {std::string("peripheral ") + phone + "\nwalk " + phone + " -90 1e20\n",
         "varnel-sim: line 2: bad duration '1e20'\n"},
        {std::string("peripheral ") + phone + "\nblocks " + phone + " 15 2 1e300 60 180\n",
         "varnel-sim: line 2: bad duration '1e300'\n"},
        {std::string("peripheral ") + phone + "\nblocks " + phone + " 15 2 6 1e300 1e300\n",
         "varnel-sim: line 2: bad gap '1e300'\n"},
        {"unlock-after 1e300\n", "varnel-sim: line 1: bad duration '1e300'\n"},
        {"start\nlearn apply suggested\n", "varnel-sim: line 2: no suggestion to apply\n"},
        {"start\nlearn start\nlearn estimate -70\n",
         "varnel-sim: line 3: 'learn estimate' needs a finished walk\n"},
        {"start\nlearn start\nlearn finish\nlearn estimate suggested\n",
         "varnel-sim: line 4: no suggestion to estimate\n"},
        {"start\nlearn start\nlearn finish\nlearn estimate -300\n",
         "varnel-sim: line 4: bad threshold '-300'\n"},
        {"lock-unconfirmed on\n", "varnel-sim: line 1: expected off, got 'on'\n"},
        {std::string("peripheral ") + phone + "\nreads " + phone + " fail slowly\n",
         "varnel-sim: line 2: expected a quoted reason, got 'slowly'\n"},
        {std::string("peripheral ") + phone + "\nreads " + phone + " never \"x\"\n",
         "varnel-sim: line 2: expected fail or ok, got 'never'\n"},
        {"quit\n", "varnel-sim: line 1: 'quit' needs start first\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto result = run(c.script);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, c.error);
    }
}

// Every command the runner knows, misused in the way its error names: the phase it must come in, or the
// arguments it takes. UUID stands for a peripheral's identifier; the error is on the script's last line.
TEST(Script, EveryCommandsMisuseSaysWhatItTakes) {
    // The reason is the message without its "varnel-sim: line N: " prefix, which the loop adds.
    struct Case {
        std::string script, reason;
    };
    // Cases such as "rssi UUID" name a peripheral that was never declared, yet expect the argument
    // count in the message: the count is checked before the peripheral is looked up.
    const Case cases[] = {
        {"at 2026-01-01", "'at' takes 2 argument(s)"},
        {"seed", "'seed' takes 1 argument(s)"},
        {"defaults tolvane.varnel settings.v1", "'defaults' takes DOMAIN KEY VALUE"},
        {"defaults", "'defaults' takes DOMAIN KEY VALUE"}, // known, though nothing follows it
        {"agent now", "'agent' takes 0 argument(s)"},
        {"start\nargs --snapshot", "'args' must come before start"},
        {"other-copy 2", "'other-copy' takes 0 argument(s)"},
        {"login-agent", "'login-agent' takes 1 argument(s)"},
        {"legacy-login-item on", "'legacy-login-item' takes 0 argument(s)"},
        {"login-fails", "'login-fails' takes 1 argument(s)"},
        {"start now", "'start' takes 0 argument(s)"},
        {"start\nstart", "'start' must come before start"},
        {"peripheral", "'peripheral' needs a UUID"},
        {"rssi UUID", "'rssi' takes 2 argument(s)"},
        {"walk UUID -70", "'walk' takes 3 argument(s)"},
        {"noise UUID", "'noise' takes 2 argument(s)"},
        {"blocks UUID", "'blocks' takes 6 argument(s)"},
        {"name UUID", "'name' takes 2 argument(s)"},
        {"range UUID", "'range' takes 2 argument(s)"},
        {"bluetooth", "'bluetooth' takes 1 argument(s)"},
        {"power", "'power' takes 1 argument(s)"},
        {"power saver on now", "'power' takes 1 argument(s)"},
        {"network", "'network' takes 1 argument(s)"},
        {"build running", "'build' takes 2 argument(s)"},
        {"start\nbuild running 7", "'build running' must come before start"},
        {"unlock-after", "'unlock-after' takes 1 argument(s)"},
        {"clock", "'clock' takes 1 argument(s)"},
        {"notifications", "'notifications' takes 1 argument(s)"},
        {"lock-fails", "'lock-fails' takes 1 argument(s)"},
        {"lock-unconfirmed off now", "'lock-unconfirmed' takes 1 argument(s)"},
        {"saves fail", "'saves' takes 2 argument(s)"},
        {"reads UUID fail", "'reads' takes 3 argument(s)"},
        {"run 1", "'run' needs start first"},
        {"start\nrun", "'run' takes 1 argument(s)"},
        {"start\nscreen", "'screen' takes 1 argument(s)"},
        {"start\nscreen lost", "'screen' takes 2 argument(s)"},
        {"start\nsleep now", "'sleep' takes 0 argument(s)"},
        {"start\nwake up", "'wake' takes 0 argument(s)"},
        {"start\nadd", "'add' takes 1 argument(s)"},
        {"start\nremove", "'remove' takes 1 argument(s)"},
        {"start\ntoggle-pause", "'toggle-pause' takes 1 argument(s)"},
        {"start\nrename UUID", "'rename' takes 2 argument(s)"},
        {"start\nselect", "'select' takes 1 argument(s)"},
        {"start\nset-threshold", "'set-threshold' takes 1 argument(s)"},
        {"start\nset-delay", "'set-delay' takes 1 argument(s)"},
        {"start\nadd-location", "'add-location' takes 1 argument(s)"},
        {"start\nrename-location \"Office\"", "'rename-location' takes 2 argument(s)"},
        {"start\ndelete-location", "'delete-location' takes 1 argument(s)"},
        {"start\nenable", "'enable' takes 1 argument(s)"},
        {"start\npause", "'pause' takes 1 argument(s)"},
        {"start\nlock-on-bluetooth-off", "'lock-on-bluetooth-off' takes 1 argument(s)"},
        {"start\nwarn-before-lock", "'warn-before-lock' takes 1 argument(s)"},
        {"start\nlow-power", "'low-power' takes toggle, mode or every"},
        {"start\nlow-power mode", "'low-power' takes 2 argument(s)"},
        {"start\nlearn", "'learn' takes start, finish, cancel or apply"},
        {"start\nlearn start now", "'learn' takes 1 argument(s)"},
        {"start\ndiscovery", "'discovery' takes 1 argument(s)"},
        {"start\nopen-at-login", "'open-at-login' takes 1 argument(s)"},
        {"start\nquit now", "'quit' takes 0 argument(s)"},
        {"use-here", "'use-here' needs start first"},
        {"start\nuse-here now", "'use-here' takes 0 argument(s)"},
        {"start\nshow", "'show' takes 1 argument(s)"},
    };
    // The commands that have a case, gathered as the cases run and compared with the runner's own
    // list at the end.
    std::set<std::string> misused;
    for (const auto& c : cases) {
        std::string script = c.script;
        // Searches from the beginning after each replacement. That ends because the identifier put
        // in does not itself contain "UUID".
        for (std::size_t at; (at = script.find("UUID")) != std::string::npos;)
            script.replace(at, 4, phone);
        SCOPED_TRACE(script);
        const auto lines = std::count(script.begin(), script.end(), '\n') + 1;
        auto result = run(script + "\n");
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "varnel-sim: line " + std::to_string(lines) + ": " + c.reason + "\n");
        // The first word of the last line is the command misused. For a script of one line rfind
        // gives npos, and npos + 1 wraps to 0, so the whole script is taken.
        misused.insert(splitWords(script.substr(script.rfind('\n') + 1))[0].text);
    }
    // Fails for a command added to the runner without a misuse case above.
    for (const auto& command : scriptCommands())
        EXPECT_TRUE(misused.contains(std::string(command.name))) << "no misuse case for " << command.name;
}

// The commands in the reference's tables (docs/varnel-sim.md), each with the sections it is listed in:
// before start, at any time, after start. A row's first cell names one command or several forms, each in
// backticks, the command its first word.
std::map<std::string, std::set<Phase>> documentedCommands() {
    // Found relative to this source file's path as compiled, so the source tree must be there when
    // the test runs. If the file cannot be opened the loop never starts and the map comes back
    // empty, which the caller checks for.
    std::ifstream doc(std::filesystem::path(__FILE__).parent_path() / "../../../docs/varnel-sim.md");
    std::map<std::string, std::set<Phase>> commands;
    bool inCommands = false;
    std::optional<Phase> section;
    for (std::string line; std::getline(doc, line);) {
        // Any other second-level heading ends the commands. A "### " heading does not match, since
        // its third character is not a space, and changes nothing.
        if (line.starts_with("## ")) inCommands = line == "## Commands";
        if (!inCommands) continue;
        // An introducing line sets the section for the rows after it, until the next such line.
        if (line.starts_with("Before `start`"))
            section = Phase::beforeStart;
        else if (line.starts_with("At any time"))
            section = Phase::any;
        else if (line.starts_with("After `start`"))
            section = Phase::afterStart;
        // Header and separator rows do not begin with a backtick and are skipped, as are rows
        // before the first section.
        if (!line.starts_with("| `") || !section) continue;
        bool quoted = false;
        std::string form;
        // Reads the first cell only, from after the row's opening '|' to the next one outside
        // backticks; a '|' within backticks belongs to the form.
        for (std::size_t i = 1; i < line.size() && (quoted || line[i] != '|'); ++i) {
            // A closing backtick completes a form: `rssi UUID DBM` would be filed under "rssi",
            // and a form without a space is taken whole. This has to come before the next test,
            // which clears the form at the same backtick.
            if (line[i] == '`' && quoted) commands[form.substr(0, form.find(' '))].insert(*section);
            if (line[i] == '`') {
                quoted = !quoted;
                form.clear();
            } else if (quoted) {
                form.push_back(line[i]);
            }
        }
    }
    return commands;
}

TEST(Script, TheReferenceListsEveryCommandTheRunnerKnowsAndNoOther) {
    const auto documented = documentedCommands();
    // Without this, an unread document would show up as every command being undocumented.
    ASSERT_TRUE(documented.contains("at") && documented.contains("peripheral") && documented.contains("show"))
        << "the reference's command tables were not read";
    // Indexed by a Phase's number, so the order must follow the enum's. Comparing these names
    // makes a failure read in words instead of numbers.
    const char* const sections[] = {"before start", "at any time", "after start"};
    std::map<std::string, Phase> known;
    for (const auto& command : scriptCommands())
        known.emplace(command.name, command.when);
    for (const auto& [name, listed] : documented) {
        auto it = known.find(name);
        if (it == known.end()) {
            // Reports and goes on, so one run lists every mismatch, and the end iterator is not
            // dereferenced below.
            ADD_FAILURE() << "'" << name << "' is documented but the runner does not know it";
            continue;
        }
        // A command listed in more than one section (build running / build installed) may come at any time.
        const Phase expected = listed.size() == 1 ? *listed.begin() : Phase::any;
        EXPECT_STREQ(sections[int(it->second)], sections[int(expected)]) << "for '" << name << "'";
    }
    // The other direction: commands the runner has but the tables lack.
    for (const auto& [name, when] : known)
        EXPECT_TRUE(documented.contains(name)) << "'" << name << "' is known but not documented";
}

TEST(Script, OutputWrittenBeforeAnErrorStays) {
    auto result = run("start\nrun 1\nbogus\nrun 100\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.out.find("Varnel started (manual)"), std::string::npos);
    EXPECT_EQ(result.out.find("09:00:30"), std::string::npos); // nothing ran after the error
}

TEST(Script, ARunLimitStopsTheRunThatWouldPassIt) {
    // Like run, with at most 60 seconds of virtual time for the whole script.
    auto limited = [](const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out, err;
        int status = runScript(in, out, err, 60.0);
        return Result{status, out.str(), err.str()};
    };
    // The runs are added up, and the limit itself is still allowed: 30 + 30 is exactly 60 and
    // passes, while 30 + 30.5 is refused though neither run alone exceeds it.
    EXPECT_EQ(limited("start\nrun 30\nrun 30\n").status, 0);
    auto past = limited("start\nrun 30\nrun 30.5\n");
    EXPECT_EQ(past.status, 2);
    EXPECT_EQ(past.err, "varnel-sim: line 3: 'run' goes past the limit on virtual time\n");
    EXPECT_EQ(limited("start\nrun 1e12\n").status, 2);
    EXPECT_EQ(run("start\nrun 30\nrun 1e5\n").status, 0); // no limit by default
}

// Ten years of 365 days are 10 * 365 * 86400 = 315360000 seconds, the largest span accepted;
// 315360001 is among the errors above.
TEST(Script, SpansOfTenYearsStillRun) {
    // The longest spans taken: a watched device that never advertises and takes ten years to connect, body
    // blocks ten years apart. Nothing they delay falls due, and the run ends.
    const std::string device =
        std::string("peripheral ") + phone + " every 315360000 connect-delay 315360000\n";
    // The stored settings list a device with the peripheral's own identifier, which is what makes
    // it watched. Having not been heard in the 5 seconds run, it must show as Searching.
    auto result = run(
        device + "blocks " + phone + " 15 315360000 315360000 315360000 315360000\nunlock-after 315360000\n" +
        "defaults tolvane.varnel settings.v1 {\"enabled\":true,\"devices\":[{\"id\":\"" + phone +
        "\",\"name\":\"Desk\",\"kind\":\"phone\",\"paused\":false}],\"modes\":[{\"id\":"
        "\"11111111-2222-4333-8444-555555555501\",\"name\":\"Office\",\"threshold\":-75,\"delay\":10,"
        "\"builtIn\":true}],\"lockDay\":\"\",\"lockCount\":0,\"locationsVersion\":2}\n"
        "start\nrun 5\nshow status\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("= device Desk: Searching\n"), std::string::npos) << result.out;
}

TEST(Script, DefaultsValueIsTheRestOfTheLineByteForByte) {
    // A '#' and a JSON escape inside the value reach the store untouched: no comment, no script escapes.
    auto result = run(
        std::string("defaults tolvane.varnel settings.v1 {\"enabled\":true,\"devices\":[{\"id\":\"") + phone +
        "\",\"name\":\"Desk # 1 \\u00e9\",\"kind\":\"phone\",\"paused\":false}],\"modes\":[{\"id\":"
        "\"11111111-2222-4333-8444-555555555501\",\"name\":\"Office\",\"threshold\":-75,\"delay\":10,"
        "\"builtIn\":true}],\"lockDay\":\"\",\"lockCount\":0,\"locationsVersion\":2}\n"
        "start\nshow status\n");
    EXPECT_EQ(result.status, 0) << result.err;
    // The script carries the escape as six plain characters, so the accented letter here shows
    // that it was decoded when the settings were read as JSON, not by the script's word splitting.
    EXPECT_NE(result.out.find("= device Desk # 1 \u00e9: Searching\n"), std::string::npos) << result.out;
}

TEST(Script, AgentAndArgumentsShapeTheStart) {
    EXPECT_NE(run("agent\nstart\n").out.find("Varnel started (agent)"), std::string::npos);
    // Screenshot mode logs nothing and stores nothing.
    auto demo = run("args --snapshot /tmp/shots\nstart\nrun 3\nshow settings\n");
    EXPECT_EQ(demo.status, 0);
    // Compared whole, so a single log line would fail it, and nothing after "settings" means
    // nothing was stored.
    EXPECT_EQ(demo.out, "= settings \n");
}

// Two seconds before midnight plus a run of three ends at 00:00:01 on 2026-03-02, the day the
// settings must then carry.
TEST(Script, TheClockStartsWhereAtSaysAndRepeats) {
    auto first =
        run(std::string("at 2026-03-01 23:59:58\nseed 7\nperipheral ") + phone +
            " name \"P\" apple noise 4\nstart\ndiscovery on\nrun 3\nshow candidates\nshow settings\n");
    EXPECT_EQ(first.status, 0) << first.err;
    // The day rolls over at local midnight within the run.
    EXPECT_NE(first.out.find("\"lockDay\":\"2026-03-02\""), std::string::npos) << first.out;
    // The same script run again must give the same bytes, noise included, so nothing may leak from
    // one run into the next or come from the real clock.
    EXPECT_EQ(first.out,
              run(std::string("at 2026-03-01 23:59:58\nseed 7\nperipheral ") + phone +
                  " name \"P\" apple noise 4\nstart\ndiscovery on\nrun 3\nshow candidates\nshow settings\n")
                  .out);
}

} // namespace
