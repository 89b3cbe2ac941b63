/*
 * Plays a text script against the real engine running on a simulated platform and writes what it
 * shows to a stream. runScript feeds lines to one Runner, which looks up the command in a table,
 * checks its phase and arguments, and calls the handler for it. Handlers change the simulated
 * world, drive the Core as a user would, or print lines that start with "= ". The Core exists only
 * after a successful `start`, and its presence is what separates the two phases. A fault in a
 * script is thrown as ScriptError, which ends the run with the number of the script line.
 */
#include "sim/Script.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <istream>
#include <ostream>

#include "engine/Core.h"
#include "engine/SingleInstance.h"
#include "model/SettingsStore.h"
#include "sim/LockEstimate.h"
#include "sim/ScriptCommands.h"
#include "sim/SimPlatform.h"

namespace varnel::sim {
namespace {

// Local wall time to a moment; the process's TZ decides the zone.
std::optional<Instant> localMoment(int year, int month, int day, int hour, int minute, int second) {
    // Zeroes the fields not set below, which mktime would otherwise read uninitialised.
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value makes mktime work out for itself whether summer time applies on that day.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    // mktime does not refuse a day that does not exist, it rolls it over: 31 April comes back as 1
    // May. Comparing day and month with what was asked catches that.
    if (t == std::time_t(-1) || tm.tm_mday != day || tm.tm_mon != month - 1) return std::nullopt;
    return Instant{double(t)};
}

// Ends the current script line by throwing; runScript catches it and adds the line's number. Being
// noreturn lets helpers such as uuid() and onOff() end in a call to it without a return value.
[[noreturn]] void fail(std::string reason) {
    throw ScriptError{std::move(reason)};
}

// Reads the whole word as a decimal number, whatever the locale. The end pointer must reach the
// end of the word, so "12x" fails, and so does "+5", because from_chars takes no plus sign.
double number(const Word& w, const char* what) {
    double value = 0;
    auto [end, ec] = std::from_chars(w.text.data(), w.text.data() + w.text.size(), value);
    // from_chars accepts "inf" and "nan" as numbers, so the isfinite test is what keeps them out
    // of the simulation.
    if (w.text.empty() || ec != std::errc() || end != w.text.data() + w.text.size() || !std::isfinite(value))
        fail(std::string("bad ") + what + " '" + w.text + "'");
    return value;
}

double nonNegative(const Word& w, const char* what) {
    double value = number(w, what);
    if (value < 0) fail(std::string("bad ") + what + " '" + w.text + "'");
    return value;
}

// A span of virtual time: the clock counts whole microseconds in 64 bits, and a span past that range
// would come out as a time long gone, so the work it delays would run at once (a body block with such
// gaps, again and again at the same instant). Ten years is far more than any script runs, and such spans
// added up stay well inside the clock.
double span(const Word& w, const char* what) {
    // 315,360,000 seconds, or about 3.2e14 microseconds. A signed 64-bit count holds some 29,000
    // spans of that length.
    constexpr double longest = 10 * 365 * 86400.0;
    double value = nonNegative(w, what);
    if (value > longest) fail(std::string("bad ") + what + " '" + w.text + "'");
    return value;
}

// Unlike number(), stops at a decimal point, so "1.5" fails for its unread rest. A value too large
// for long is reported through ec and fails too.
long integer(const Word& w, const char* what) {
    long value = 0;
    auto [end, ec] = std::from_chars(w.text.data(), w.text.data() + w.text.size(), value);
    if (w.text.empty() || ec != std::errc() || end != w.text.data() + w.text.size())
        fail(std::string("bad ") + what + " '" + w.text + "'");
    return value;
}

// Both limits are allowed values. The comparison is made on the long, before the cast, so a huge
// number is refused and not cut down to an int that happens to fit.
int bounded(const Word& w, const char* what, int lowest, int highest) {
    long value = integer(w, what);
    if (value < lowest || value > highest) fail(std::string("bad ") + what + " '" + w.text + "'");
    return int(value);
}

Uuid uuid(const Word& w) {
    if (auto u = Uuid::parse(w.text)) return *u;
    fail("bad UUID '" + w.text + "'");
}

// The quoted flag is not looked at, so "on" in quotes counts the same as the bare word.
bool onOff(const Word& w) {
    if (w.text == "on") return true;
    if (w.text == "off") return false;
    fail("expected on or off, got '" + w.text + "'");
}

std::string quote(std::string_view name) {
    return "'" + std::string(name) + "'";
}

std::string takes(std::size_t count) {
    return "takes " + std::to_string(count) + " argument(s)";
}

// The prompt's answer: a quoted text (before trimming), or the word cancel.
std::optional<std::string> answer(const Word& w) {
    // Quoted comes first, so "cancel" in quotes is a name the user typed, while the bare word
    // dismisses the prompt.
    if (w.quoted) return w.text;
    if (w.text == "cancel") return std::nullopt;
    fail("expected a quoted answer or cancel, got '" + w.text + "'");
}

// The words a command takes after its name, and how a line that does not fit them is told.
struct Arguments {
    // The kind decides who checks the line. Runner::line() checks `exactly` and `leading` before
    // the handler runs; a `mostly` handler must call mainForm() or expect() itself before it
    // indexes words_; `restOfLine` handlers read text_ and not words_.
    enum class Kind {
        exactly, // `count` of them, checked before the command runs
        mostly,  // `count` in the main form; the command tells its other forms apart first
        leading, // at least one, the form's keyword or a UUID; none: "'NAME' SHAPE"
        anyNumber,
        restOfLine, // the line unsplit, so a value can be taken byte for byte; SHAPE tells a bad one
    };
    Kind kind;
    // Counts the words after the command's name, so a fitting line splits into count + 1 words.
    std::size_t count = 0;
    // When empty, misuse() builds its message from the count instead.
    std::string_view shape = {};
};

constexpr Arguments exactly(std::size_t count) {
    return {Arguments::Kind::exactly, count};
}
constexpr Arguments mostly(std::size_t count) {
    return {Arguments::Kind::mostly, count};
}
constexpr Arguments leading(std::string_view shape) {
    return {Arguments::Kind::leading, 1, shape};
}
constexpr Arguments anyNumber() {
    return {Arguments::Kind::anyNumber};
}
constexpr Arguments restOfLine(std::string_view shape) {
    return {Arguments::Kind::restOfLine, 0, shape};
}

// Declared ahead because the two types need each other: Command holds a pointer to a Runner
// member, and Runner holds the table of Commands.
class Runner;

// One row of the script language. The handler takes no parameters; it finds its input in the
// Runner's words_ or text_, which line() fills just before the call.
struct Command {
    std::string_view name;
    Phase when;
    Arguments arguments;
    void (Runner::*run)();
};

// Holds the state that lasts from one script line to the next: the simulated platform, the engine
// once started, and what is left of the virtual time allowed. The handlers below are reached
// through the command table.
class Runner {
  public:
    // The clock begins at a fixed local moment until an `at` line moves it. localMoment's result
    // is used without a check because this is an ordinary date and hour.
    Runner(std::ostream& out, std::optional<double> runLimit)
        : out_(out), sim_(out, *localMoment(2026, 1, 5, 9, 0, 0)), runLeft_(runLimit) {}

    void line(const std::string& text);
    // runScript asks this before it reads each line, so lines after the world has halted are
    // neither run nor checked for errors.
    bool ended() const { return sim_.world.halted(); }

    // The script language: dispatch, its phase and argument errors and scriptCommands() all read this.
    static const Command commands[];

  private:
    static const Command* find(std::string_view name);
    // The error for a line that does not fit its command's arguments.
    [[noreturn]] void misuse() const;
    // For `rssi`, with a count of 2, the line must split into exactly 3 words, the name included.
    void mainForm() const {
        if (words_.size() != command_->arguments.count + 1) misuse();
    }
    // Holds the line to `count` arguments, for a form the command has told apart.
    void expect(std::size_t count) const {
        // Uses the count it is given and not the one in the table, since a form told apart by its
        // keyword may take a different number: `screen lost` takes 2 where the table says 1.
        if (words_.size() != count + 1) fail(quote(command_->name) + " " + takes(count));
    }
    // Fails in two distinct ways: the word is no UUID, or no `peripheral` line has declared it
    // yet. Commands that act on the radio go through here, so a mistyped id stops the script.
    Uuid known(const Word& w) {
        Uuid id = uuid(w);
        if (!sim_.radio.declared(id)) fail("unknown peripheral " + w.text);
        return id;
    }
    const TrackedDevice& watched(const Word& w);
    const LockMode& location(const Word& w);
    template <typename Command> void answering(std::optional<std::string> typed, Command command);
    void advance(double seconds);
    // The learn result's estimate for the finished walk and a range, as the learn window works it out.
    std::optional<LockEstimate> estimateFor(const LearnSession& walk, int threshold) const;

    // Before start.
    void at();
    void seed();
    void defaults();
    void agent();
    void args();
    void otherCopy();
    void loginAgent();
    void legacyLoginItem();
    void loginFails();
    void start();
    // At any time: the simulated world.
    void peripheral();
    void rssi();
    void walk();
    void noise();
    void blocks();
    void name();
    void range();
    void bluetooth();
    void power();
    void network();
    void build();
    void unlockAfter();
    void clock();
    void notifications();
    void lockFails();
    void lockUnconfirmed();
    void saves();
    void reads();
    // After start: the system's events and what a user does through the panel and the windows.
    void run();
    void screen();
    void sleep();
    void wake();
    void add();
    void remove();
    void togglePause();
    void rename();
    void select();
    void setThreshold();
    void setDelay();
    void addLocation();
    void renameLocation();
    void deleteLocation();
    void enable();
    void pause();
    void lockOnBluetoothOff();
    void warnBeforeLock();
    void lowPower();
    void learn();
    void discovery();
    void openAtLogin();
    void quit();
    void useHere();
    void show();

    std::ostream& out_;
    SimPlatform sim_;
    // Declared after sim_ so that it is destroyed first: the engine is built on sim_.platform()
    // and must not outlive it. Empty until `start` succeeds, which is what line() tests for the
    // phases.
    std::unique_ptr<Core> core_;
    // Set anew by line() for each line; misuse(), mainForm() and expect() read it to name the
    // command in their messages, so they may be called only while a command is being handled.
    const Command* command_ = nullptr;
    // words_[0] is the command's name and the arguments start at 1. Left empty when line()
    // recognises a command that takes the rest of the line.
    std::vector<Word> words_;
    // The line from its command's name on, for a command that takes the rest of it.
    std::string text_;
    // How many more seconds `run` may advance the clock; nothing: no limit.
    std::optional<double> runLeft_;
};

// Adding a command takes a row here and a handler. `start` is itself a beforeStart command, so a
// second one after the engine exists is refused by the ordinary phase check. A `mostly` count
// describes the main form alone: `power` says 1 for battery or mains, though `power saver on` has
// 2.
const Command Runner::commands[] = {
    {"at", Phase::beforeStart, exactly(2), &Runner::at},
    {"seed", Phase::beforeStart, exactly(1), &Runner::seed},
    {"defaults", Phase::beforeStart, restOfLine("takes DOMAIN KEY VALUE"), &Runner::defaults},
    {"agent", Phase::beforeStart, exactly(0), &Runner::agent},
    {"args", Phase::beforeStart, anyNumber(), &Runner::args},
    {"other-copy", Phase::beforeStart, exactly(0), &Runner::otherCopy},
    {"login-agent", Phase::beforeStart, exactly(1), &Runner::loginAgent},
    {"legacy-login-item", Phase::beforeStart, exactly(0), &Runner::legacyLoginItem},
    {"login-fails", Phase::beforeStart, exactly(1), &Runner::loginFails},
    {"start", Phase::beforeStart, exactly(0), &Runner::start},

    {"peripheral", Phase::any, leading("needs a UUID"), &Runner::peripheral},
    {"rssi", Phase::any, exactly(2), &Runner::rssi},
    {"walk", Phase::any, exactly(3), &Runner::walk},
    {"noise", Phase::any, exactly(2), &Runner::noise},
    {"blocks", Phase::any, mostly(6), &Runner::blocks},
    {"name", Phase::any, exactly(2), &Runner::name},
    {"range", Phase::any, exactly(2), &Runner::range},
    {"bluetooth", Phase::any, exactly(1), &Runner::bluetooth},
    {"power", Phase::any, mostly(1), &Runner::power},
    {"network", Phase::any, exactly(1), &Runner::network},
    {"build", Phase::any, exactly(2), &Runner::build},
    {"unlock-after", Phase::any, exactly(1), &Runner::unlockAfter},
    {"clock", Phase::any, exactly(1), &Runner::clock},
    {"notifications", Phase::any, exactly(1), &Runner::notifications},
    {"lock-fails", Phase::any, exactly(1), &Runner::lockFails},
    {"lock-unconfirmed", Phase::any, mostly(1), &Runner::lockUnconfirmed},
    {"saves", Phase::any, mostly(2), &Runner::saves},
    {"reads", Phase::any, mostly(3), &Runner::reads},

    {"run", Phase::afterStart, exactly(1), &Runner::run},
    {"screen", Phase::afterStart, mostly(1), &Runner::screen},
    {"sleep", Phase::afterStart, exactly(0), &Runner::sleep},
    {"wake", Phase::afterStart, exactly(0), &Runner::wake},
    {"add", Phase::afterStart, exactly(1), &Runner::add},
    {"remove", Phase::afterStart, exactly(1), &Runner::remove},
    {"toggle-pause", Phase::afterStart, exactly(1), &Runner::togglePause},
    {"rename", Phase::afterStart, exactly(2), &Runner::rename},
    {"select", Phase::afterStart, exactly(1), &Runner::select},
    {"set-threshold", Phase::afterStart, exactly(1), &Runner::setThreshold},
    {"set-delay", Phase::afterStart, exactly(1), &Runner::setDelay},
    {"add-location", Phase::afterStart, exactly(1), &Runner::addLocation},
    {"rename-location", Phase::afterStart, exactly(2), &Runner::renameLocation},
    {"delete-location", Phase::afterStart, exactly(1), &Runner::deleteLocation},
    {"enable", Phase::afterStart, exactly(1), &Runner::enable},
    {"pause", Phase::afterStart, exactly(1), &Runner::pause},
    {"lock-on-bluetooth-off", Phase::afterStart, exactly(1), &Runner::lockOnBluetoothOff},
    {"warn-before-lock", Phase::afterStart, exactly(1), &Runner::warnBeforeLock},
    {"low-power", Phase::afterStart, leading("takes toggle, mode or every"), &Runner::lowPower},
    {"learn", Phase::afterStart, leading("takes start, finish, cancel or apply"), &Runner::learn},
    {"discovery", Phase::afterStart, exactly(1), &Runner::discovery},
    {"open-at-login", Phase::afterStart, exactly(1), &Runner::openAtLogin},
    {"quit", Phase::afterStart, exactly(0), &Runner::quit},
    {"use-here", Phase::afterStart, exactly(0), &Runner::useHere},
    {"show", Phase::afterStart, exactly(1), &Runner::show},
};

// Gives null for an unknown name, which line() turns into an error.
const Command* Runner::find(std::string_view name) {
    for (const Command& command : commands)
        if (command.name == name) return &command;
    return nullptr;
}

// Finds the command, then checks phase, then arguments, then runs the handler. The order decides
// which error a script sees when several apply: an afterStart command with too few words, given
// too early, is told about the phase.
void Runner::line(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return;
    // Kept from the first character that is no blank, so that an indented raw command is still
    // recognised by its name.
    text_ = text.substr(first);
    words_.clear();
    // Cleared so that the search below cannot leave the previous line's command in place.
    command_ = nullptr;
    // A command whose value is raw bytes is known by its name and a space, before any splitting.
    for (const Command& command : commands)
        if (command.arguments.kind == Arguments::Kind::restOfLine &&
            text_.starts_with(std::string(command.name) + ' '))
            command_ = &command;
    // A raw command's bytes may hold quotes or '#', so such a line never reaches splitWords. Its
    // bare name, with no space after it, does come this way: find() still knows it, and the
    // handler reports the missing words.
    if (!command_) {
        words_ = splitWords(text);
        // A line with nothing but a comment has text but no words.
        if (words_.empty()) return;
        if (words_[0].quoted) fail("a command cannot be quoted");
        command_ = find(words_[0].text);
        if (!command_) fail("unknown command '" + words_[0].text + "'");
    }
    const std::string name = quote(command_->name);
    if (command_->when == Phase::beforeStart && core_) fail(name + " must come before start");
    // The afterStart handlers use core_ without testing it, so they depend on this check and on
    // the phase in their row being right.
    if (command_->when == Phase::afterStart && !core_) fail(name + " needs start first");
    const Arguments& arguments = command_->arguments;
    // After this an `exactly` handler may index words_ up to its count. No such promise is made
    // for `mostly` or `anyNumber`.
    if (arguments.kind == Arguments::Kind::exactly) mainForm();
    // Makes sure words_[1], the keyword or UUID, can be read; the handler checks whatever follows
    // it.
    if (arguments.kind == Arguments::Kind::leading && words_.size() < 2) misuse();
    (this->*command_->run)();
}

// Prefers the row's shape to a count: a wrong `rssi` line gives "'rssi' takes 2 argument(s)", an
// empty `low-power` gives "'low-power' takes toggle, mode or every".
void Runner::misuse() const {
    const Arguments& arguments = command_->arguments;
    fail(quote(command_->name) + " " +
         (arguments.shape.empty() ? takes(arguments.count) : std::string(arguments.shape)));
}

void Runner::at() {
    // Not initialised; the tests below are joined by ||, so they are read only once sscanf has
    // filled all six.
    int y, mo, d, h, mi, s;
    char extra;
    std::string both = words_[1].text + " " + words_[2].text;
    // The trailing %c is there to fail: if anything follows the seconds it becomes a seventh
    // conversion and the result is no longer 6. The day is only held to 31 here; localMoment
    // refuses a day the month lacks, such as 30 February.
    if (std::sscanf(both.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &extra) != 6 ||
        mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0)
        fail("bad moment '" + both + "'");
    auto moment = localMoment(y, mo, d, h, mi, s);
    if (!moment) fail("bad moment '" + both + "'");
    sim_.world.setStart(*moment);
}

void Runner::seed() {
    long n = integer(words_[1], "seed");
    if (n < 0) fail("bad seed '" + words_[1].text + "'");
    sim_.radio.seed(unsigned(n));
}

void Runner::defaults() {
    // DOMAIN and KEY are words; VALUE is the rest of the line, byte for byte.
    std::size_t at = 0;
    // Takes the next run of characters that are not spaces and moves `at` past it. At the end of
    // the text it gives an empty string, which the check for missing parts relies on.
    auto nextWord = [&]() {
        while (at < text_.size() && text_[at] == ' ')
            ++at;
        std::size_t begin = at;
        while (at < text_.size() && text_[at] != ' ')
            ++at;
        return text_.substr(begin, at - begin);
    };
    // Skips the command's own name.
    nextWord();
    // Declarators in one declaration are evaluated left to right, so the domain is taken before
    // the key.
    std::string domain = nextWord(), key = nextWord();
    // Steps over just the one space after KEY. Further spaces belong to the value: with two spaces
    // before "v", the value is " v".
    if (at < text_.size()) ++at;
    std::string value = text_.substr(at);
    // substr at the very end gives an empty string and does not throw, so a line without a value
    // arrives here.
    if (domain.empty() || key.empty() || value.empty()) misuse();
    sim_.preferences.write(domain, key, value);
}

void Runner::agent() {
    sim_.processes.variables[std::string(LoginItem::agentVariable)] = std::string(LoginItem::label);
}

// Replaces the whole list, so the last `args` line counts and a bare `args` empties it. `start`
// hands the list to SingleInstance::enforce.
void Runner::args() {
    sim_.arguments.clear();
    for (std::size_t i = 1; i < words_.size(); ++i)
        sim_.arguments.push_back(words_[i].text);
}

void Runner::otherCopy() {
    sim_.processes.otherCopy = true;
}

void Runner::loginAgent() {
    if (words_[1].text != "enabled" && words_[1].text != "none")
        fail("expected enabled or none, got '" + words_[1].text + "'");
    sim_.login.agentRegistered = words_[1].text == "enabled";
}

void Runner::legacyLoginItem() {
    sim_.login.legacyItem = true;
}

void Runner::loginFails() {
    sim_.login.failure = words_[1].text;
}

// The program's entry: one copy only, then the engine.
void Runner::start() {
    // If this copy may not run, core_ stays empty, and an afterStart command read after it fails
    // as if `start` had not been given.
    if (!SingleInstance::enforce(sim_.processes, sim_.arguments)) return;
    core_ = std::make_unique<Core>(sim_.platform());
}

// Options may come in any order after the UUID, and a repeated one overrides the earlier. Those
// not named keep the defaults of PeripheralSetup. The radio hears of the peripheral only once the
// whole line has parsed.
void Runner::peripheral() {
    PeripheralSetup setup;
    // uuid() and not known(): this is the command that makes an id known.
    setup.id = uuid(words_[1]);
    for (std::size_t i = 2; i < words_.size(); ++i) {
        const std::string& option = words_[i].text;
        // The one option that stands alone; the others take the word after them.
        if (option == "apple") {
            setup.apple = true;
            continue;
        }
        if (i + 1 >= words_.size()) fail("'" + option + "' needs a value");
        // Moves the index onto the value, and the loop's own step then goes past it: with `name`
        // at 2 the value is at 3 and the next option at 4.
        const Word& value = words_[++i];
        if (option == "name")
            setup.name = value.text;
        else if (option == "rssi")
            setup.rssi = number(value, "rssi");
        else if (option == "every") {
            // Zero passes the check below, which is about gaps too small for the clock: 0.0005 is
            // refused, 0.001 is accepted.
            setup.every = span(value, "interval");
            // Advertisements fall on the clock's whole microseconds: a gap that rounds to none would keep
            // the clock from ever moving on. Radios advertise every 20 ms at the most.
            if (setup.every > 0 && setup.every < 0.001) fail("bad interval '" + value.text + "'");
        } else if (option == "noise")
            setup.noise = nonNegative(value, "noise");
        else if (option == "model")
            setup.model = value.text;
        else if (option == "connect-delay")
            setup.connectDelay = span(value, "delay");
        else
            fail("unknown peripheral option '" + option + "'");
    }
    sim_.radio.declare(setup);
}

void Runner::rssi() {
    sim_.radio.setSignal(known(words_[1]), number(words_[2], "rssi"));
}

void Runner::walk() {
    sim_.radio.walk(known(words_[1]), number(words_[2], "rssi"), span(words_[3], "duration"));
}

void Runner::noise() {
    sim_.radio.setNoise(known(words_[1]), nonNegative(words_[2], "noise"));
}

// blocks UUID DB SHORTEST LONGEST MIN-GAP MAX-GAP, or blocks UUID off.
void Runner::blocks() {
    // Told apart before mainForm(), which would refuse its 2 arguments where the main form has 6.
    if (words_.size() == 3 && words_[2].text == "off")
        return sim_.radio.setBlocks(known(words_[1]), std::nullopt);
    // Must come before words_[3] to words_[6] are read, since line() does not check the count for
    // this command.
    mainForm();
    const Uuid id = known(words_[1]);
    BodyBlocks b;
    b.db = nonNegative(words_[2], "drop");
    b.shortest = span(words_[3], "duration");
    b.longest = span(words_[4], "duration");
    b.minGap = span(words_[5], "gap");
    b.maxGap = span(words_[6], "gap");
    if (b.longest < b.shortest) fail("the longest block is shorter than the shortest");
    // A gap of 0 would let one block follow another with no time between them. Equal limits are
    // fine, for the gaps as for the lengths.
    if (b.minGap <= 0 || b.maxGap < b.minGap) fail("the gaps must be above 0 and in order");
    sim_.radio.setBlocks(id, b);
}

void Runner::name() {
    sim_.radio.setName(known(words_[1]), words_[2].text);
}

void Runner::range() {
    Uuid id = known(words_[1]);
    if (words_[2].text != "in" && words_[2].text != "out")
        fail("expected in or out, got '" + words_[2].text + "'");
    sim_.radio.setInRange(id, words_[2].text == "in");
}

void Runner::bluetooth() {
    sim_.radio.setPowered(onOff(words_[1]));
}

void Runner::power() {
    // `power saver` without on or off has the main form's count, so it passes mainForm() and ends
    // at the last error below.
    if (words_.size() == 3 && words_[1].text == "saver") return sim_.power.setSaver(onOff(words_[2]));
    mainForm();
    if (words_[1].text == "battery") return sim_.power.setBattery(true);
    if (words_[1].text == "mains") return sim_.power.setBattery(false);
    fail("expected battery, mains or saver, got '" + words_[1].text + "'");
}

void Runner::network() {
    // The quotes make it a name, so a network that is really called "none" can still be set.
    if (words_[1].quoted) return sim_.network.set(words_[1].text);
    if (words_[1].text == "none") return sim_.network.set(std::nullopt);
    fail("expected a quoted network name or none, got '" + words_[1].text + "'");
}

void Runner::build() {
    // The cast to void drops the assignment's value, so it can be returned from a void function.
    if (words_[1].text == "installed") return void(sim_.processes.installed = words_[2].text);
    if (words_[1].text != "running") fail("expected running or installed, got '" + words_[1].text + "'");
    // The table lets `build` run at any time because the installed build may change under a
    // running program; the running one may not, so this form checks the phase itself.
    if (core_) fail("'build running' must come before start");
    sim_.processes.running = words_[2].text;
}

void Runner::unlockAfter() {
    if (words_[1].text == "off") return sim_.screen.unlockAfter(std::nullopt);
    sim_.screen.unlockAfter(span(words_[1], "duration"));
}

// The wall clock set by a user or a time server; the monotonic clock goes on as it was.
void Runner::clock() {
    const Word& step = words_[1];
    // The sign is required, and marks the number as a step and not a time of day. A lone sign is
    // refused by its length.
    if (step.quoted || step.text.size() < 2 || (step.text[0] != '+' && step.text[0] != '-'))
        fail("expected +SECONDS or -SECONDS, got '" + step.text + "'");
    // The sign is cut off because span() takes neither a plus nor a negative value. "-3600" is
    // read as 3600 and negated afterwards; "+-5" leaves "-5" and fails.
    const double seconds = span(Word{step.text.substr(1)}, "clock step");
    sim_.world.setWall(step.text[0] == '-' ? -seconds : seconds);
}

void Runner::notifications() {
    sim_.notifier.delivering = onOff(words_[1]);
}

void Runner::lockFails() {
    // As with `network`, quotes decide: "off" in quotes is a reason for failing, the bare word
    // ends the failures.
    if (words_[1].quoted) return sim_.screen.failLocks(words_[1].text);
    if (words_[1].text == "off") return sim_.screen.failLocks(std::nullopt);
    fail("expected a quoted reason or off, got '" + words_[1].text + "'");
}

void Runner::lockUnconfirmed() {
    // The bare command turns the behaviour on, so its single word has to be accepted before
    // mainForm() asks for an argument.
    if (words_.size() == 1) return sim_.screen.leaveUnconfirmed(true);
    mainForm();
    if (words_[1].text != "off" || words_[1].quoted) fail("expected off, got '" + words_[1].text + "'");
    sim_.screen.leaveUnconfirmed(false);
}

void Runner::saves() {
    // The short form, `saves ok`, clears the failure. Anything else must be `saves fail "REASON"`,
    // so a lone `saves fail` is told that 2 arguments are needed.
    if (words_.size() == 2 && words_[1].text == "ok" && !words_[1].quoted)
        return sim_.preferences.failWriting(std::nullopt);
    mainForm();
    if (words_[1].text != "fail" || words_[1].quoted)
        fail("expected fail or ok, got '" + words_[1].text + "'");
    if (!words_[2].quoted) fail("expected a quoted reason, got '" + words_[2].text + "'");
    sim_.preferences.failWriting(words_[2].text);
}

void Runner::reads() {
    // The same two forms as `saves`, moved one word along by the UUID and applying to that
    // peripheral alone.
    if (words_.size() == 3 && words_[2].text == "ok" && !words_[2].quoted)
        return sim_.radio.failReads(known(words_[1]), std::nullopt);
    mainForm();
    const Uuid id = known(words_[1]);
    if (words_[2].text != "fail" || words_[2].quoted)
        fail("expected fail or ok, got '" + words_[2].text + "'");
    if (!words_[3].quoted) fail("expected a quoted reason, got '" + words_[3].text + "'");
    sim_.radio.failReads(id, words_[3].text);
}

void Runner::run() {
    advance(span(words_[1], "duration"));
}

void Runner::advance(double seconds) {
    // The allowance is charged before the clock moves, and a span that does not fit is refused
    // whole. With a limit of 100, `run 60` leaves 40, and `run 50` then fails without running any
    // of it.
    if (runLeft_) {
        if (seconds > *runLeft_) fail("'run' goes past the limit on virtual time");
        *runLeft_ -= seconds;
    }
    sim_.world.runFor(seconds);
}

void Runner::screen() {
    // Looked at before mainForm(), because `screen lost` without its reason has the main form's
    // length and would otherwise pass the count.
    if (words_.size() > 1 && words_[1].text == "lost") {
        expect(2);
        return sim_.screen.lost(words_[2].text);
    }
    mainForm();
    if (words_[1].text == "lock")
        sim_.screen.lockedByUser();
    else if (words_[1].text == "unlock")
        sim_.screen.unlockedByUser();
    else
        fail("expected lock, unlock or lost, got '" + words_[1].text + "'");
}

void Runner::sleep() {
    sim_.screen.sleep();
}

void Runner::wake() {
    sim_.screen.wake();
}

// Gives a reference to the entry in the engine's settings, so it is good only as long as that list
// is left alone; callers that hold it across a prompt take a copy.
const TrackedDevice& Runner::watched(const Word& w) {
    const Uuid id = uuid(w);
    for (const auto& device : core_->settings().devices)
        if (device.id == id) return device;
    fail("not a watched device " + w.text);
}

// The name must match exactly, capitals included; with two of the same name the first is taken. As
// with watched(), the reference points into the settings list.
const LockMode& Runner::location(const Word& w) {
    for (const auto& m : core_->settings().modes)
        if (m.name == w.text) return m;
    fail("no location named '" + w.text + "'");
}

// Runs the engine command with the prompt answering as given; an answer the command did not ask for is
// dropped, so it never reaches a later prompt.
template <typename Command> void Runner::answering(std::optional<std::string> typed, Command command) {
    // Queued before the call because the engine asks while the command runs. An empty optional is
    // queued as well: it stands for a cancelled prompt. `Command` here is the template's callable
    // type and hides the struct of that name.
    sim_.prompt.queue(std::move(typed));
    command();
    sim_.prompt.clear();
}

void Runner::add() {
    const Uuid id = uuid(words_[1]);
    // A device can be added only after discovery has found it; declaring the peripheral is not
    // enough.
    auto it = core_->discovered().find(id);
    if (it == core_->discovered().end()) fail("no discovered device " + words_[1].text);
    core_->add(it->second);
}

void Runner::remove() {
    core_->remove(watched(words_[1]));
}

void Runner::togglePause() {
    core_->togglePause(watched(words_[1]));
}

void Runner::rename() {
    // A copy, so that what is passed to the engine does not change if the entry in the settings
    // does during the call.
    const TrackedDevice device = watched(words_[1]);
    answering(answer(words_[2]), [&] { core_->rename(device); });
}

void Runner::select() {
    core_->select(location(words_[1]));
}

void Runner::setThreshold() {
    // updateMode takes the threshold first and the delay second; this command and `set-delay` each
    // give one and leave the other empty.
    core_->updateMode(bounded(words_[1], "threshold", -200, 200), std::nullopt);
}

void Runner::setDelay() {
    // From no delay at all to one day, in seconds.
    core_->updateMode(std::nullopt, bounded(words_[1], "delay", 0, 86400));
}

void Runner::addLocation() {
    answering(answer(words_[1]), [&] { core_->addLocation(); });
}

void Runner::renameLocation() {
    const LockMode target = location(words_[1]);
    answering(answer(words_[2]), [&] { core_->renameLocation(target); });
}

void Runner::deleteLocation() {
    core_->deleteLocation(location(words_[1]));
}

void Runner::enable() {
    core_->setEnabled(onOff(words_[1]));
}

void Runner::pause() {
    core_->pause(nonNegative(words_[1], "duration"));
}

void Runner::lockOnBluetoothOff() {
    core_->setLockOnBluetoothOff(onOff(words_[1]));
}

void Runner::warnBeforeLock() {
    core_->setWarnBeforeLock(onOff(words_[1]));
}

// line() has only made sure that a keyword is there, so each form holds the line to its own length
// before reading further.
void Runner::lowPower() {
    const std::string& what = words_[1].text;
    if (what == "toggle") {
        expect(1);
        core_->toggleLowPower();
    } else if (what == "mode") {
        expect(2);
        const std::string& raw = words_[2].text;
        if (raw == "off")
            core_->setLowPowerMode(LowPowerMode::off);
        else if (raw == "on")
            core_->setLowPowerMode(LowPowerMode::on);
        else if (raw == "auto")
            core_->setLowPowerMode(LowPowerMode::automatic);
        else
            fail("expected off, on or auto, got '" + raw + "'");
    } else if (what == "every") {
        expect(2);
        core_->setLowPowerEvery(bounded(words_[2], "interval", 1, 3600));
    } else {
        fail("expected toggle, mode or every, got '" + what + "'");
    }
}

// The forms that take a value, `apply` and `estimate`, are handled first and return; those left
// take the keyword alone.
void Runner::learn() {
    const std::string& what = words_[1].text;
    if (what == "apply") {
        expect(2);
        if (words_[2].text != "suggested")
            return core_->applyLearned(bounded(words_[2], "threshold", -200, 200));
        // What the learn window's button applies: the session's suggestion for the active devices.
        const auto& session = core_->learn();
        // Without a session there is nothing to ask, and a session may have no suggestion either;
        // both end in the same error.
        auto suggested = session ? session->suggestion(core_->activeDevices()) : std::nullopt;
        if (!suggested) fail("no suggestion to apply");
        return core_->applyLearned(*suggested);
    }
    if (what == "estimate") {
        expect(2);
        const auto& session = core_->learn();
        // Estimates replay a completed walk, so one still being recorded is refused.
        if (!session || !session->finished) fail("'learn estimate' needs a finished walk");
        std::optional<int> threshold;
        if (words_[2].text == "suggested" && !words_[2].quoted) {
            threshold = session->suggestion(core_->activeDevices());
            if (!threshold) fail("no suggestion to estimate");
        } else {
            threshold = bounded(words_[2], "threshold", -200, 200);
        }
        const auto estimate = estimateFor(*session, *threshold);
        // Too little heard to replay is a result the script can show, not an error in it.
        if (!estimate) {
            out_ << "= estimate none\n";
            return;
        }
        // perThousandHours, low and high get two decimals, the seconds and hours one. Fixed
        // notation keeps trailing zeros, so 0.5 appears as 0.50. The last manipulator puts the
        // stream, which the simulation shares, back to default notation.
        out_ << std::fixed << std::setprecision(2) << "= estimate " << estimate->threshold << ' '
             << estimate->perThousandHours << ' ' << estimate->low << ' ' << estimate->high << ' '
             << std::setprecision(1) << estimate->medianSeconds << ' ' << estimate->maxSeconds << ' '
             << estimate->hours << ' ' << estimate->missed << ' ' << estimate->departures << '\n'
             << std::defaultfloat;
        return;
    }
    // Comes before the keyword is compared, so an unknown word followed by another is told about
    // the count first.
    expect(1);
    if (what == "start")
        core_->startLearning();
    else if (what == "finish")
        core_->finishLearning();
    else if (what == "cancel")
        core_->cancelLearning();
    else
        fail("expected start, finish, cancel or apply, got '" + what + "'");
}

// Serves both `learn estimate` and `show learn`, so the two agree for the same threshold. The
// devices are those active now and the delay is that of the learn location, not values given on
// the script line.
std::optional<LockEstimate> Runner::estimateFor(const LearnSession& walk, int threshold) const {
    return estimateLocks(walkRequest(walk, core_->activeDevices(), threshold, core_->learnLocation().delay));
}

void Runner::discovery() {
    core_->setWantsDiscovery(onOff(words_[1]));
}

void Runner::openAtLogin() {
    core_->setOpenAtLogin(onOff(words_[1]));
}

void Runner::quit() {
    core_->quit();
}

void Runner::useHere() {
    // The engine call is a toggle, so a second `use-here` on the same network asks for the reverse
    // of the first.
    if (!core_->network()) fail("'use-here' needs a network");
    core_->toggleLocationFollowsNetwork();
}

// Reads state and prints it without driving the engine.
void Runner::show() {
    const std::string& what = words_[1].text;
    if (what == "status") {
        out_ << "= shield " << shieldWord(core_->shield()) << "\n";
        out_ << "= line " << core_->statusLine() << "\n";
        for (const auto& device : core_->settings().devices)
            out_ << "= device " << device.label() << ": " << core_->status(device).label() << "\n";
    } else if (what == "settings") {
        // Printed from the stored preferences and not from the engine's memory, so it shows what
        // has been saved. Nothing stored prints as an empty value.
        out_ << "= settings " << sim_.preferences.read(appDomain, Settings::key).value_or("") << "\n";
    } else if (what == "candidates") {
        for (const auto& c : core_->nearbyCandidates())
            out_ << "= candidate " << c.name << " " << c.rssi << " " << rawValue(c.kind) << "\n";
    } else if (what == "login") {
        // The first two lines come from the simulated system and the third from the engine, so a
        // script can see whether they agree.
        out_ << "= agent " << (sim_.login.agentRegistered ? "enabled" : "none") << "\n";
        out_ << "= legacy " << (sim_.login.legacyItem ? "on" : "off") << "\n";
        out_ << "= open-at-login " << (core_->openAtLogin() ? "on" : "off") << "\n";
        if (const auto& failure = core_->openAtLoginFailure())
            out_ << "= open-at-login failed: " << *failure << "\n";
    } else if (what == "learn") {
        // What the learn window shows of the walk: its suggestion and, for it, the result's warning.
        const auto& session = core_->learn();
        // No session prints "none", an unfinished one "recording"; neither has a suggestion to
        // show.
        if (!session || !session->finished) {
            out_ << "= learn " << (session ? "recording" : "none") << "\n";
            return;
        }
        const auto suggested = session->suggestion(core_->activeDevices());
        out_ << "= suggestion " << (suggested ? std::to_string(*suggested) : "none") << "\n";
        // The estimate needs a threshold, so without a suggestion the output ends here.
        if (!suggested) return;
        const auto estimate = estimateFor(*session, *suggested);
        // No warning line appears either when the walk could not be replayed or when the estimate
        // gives no cause for one.
        if (const auto warning = estimate ? rangeWarning(*estimate) : std::nullopt)
            out_ << "= warning " << *warning << "\n";
    } else if (what == "scanning") {
        // central() can be null, so it is tested before it is used; that case prints as off.
        bool scanning = core_->central() && core_->central()->isScanning();
        out_ << "= scanning " << (scanning ? "on" : "off") << "\n";
    } else {
        fail("unknown show '" + what + "'");
    }
}

} // namespace

// Built from the table that line() dispatches on, so a new row shows up here with no second list
// to keep.
std::vector<CommandName> scriptCommands() {
    std::vector<CommandName> names;
    for (const Command& command : Runner::commands)
        names.push_back({command.name, command.when});
    return names;
}

// Splits a script line into bare and quoted words, throwing ScriptError for bad quoting.
// `rename-location Home "Front \"A\"" # note` gives three words, the last being Front "A" with its
// quoted flag set. The flag lets commands tell a text from a keyword spelled the same.
std::vector<Word> splitWords(const std::string& line) {
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // A carriage return counts as a blank, so scripts with Windows line endings split the same
        // way.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            // Outside quotes a '#' ends the line even in the middle of a word: `ab#cd` gives just
            // `ab`.
            break;
        } else if (c == '"') {
            // Pushed even when nothing stands between the quotes, so "" is an empty word and still
            // counts as an argument.
            Word w{"", true};
            ++i;
            for (;;) {
                if (i >= line.size()) fail("unterminated quote");
                char q = line[i++];
                if (q == '"') break;
                if (q != '\\') {
                    w.text.push_back(q);
                    continue;
                }
                // A backslash as the last character leaves no escape to read, and the quote cannot
                // have been closed.
                if (i >= line.size()) fail("unterminated quote");
                char e = line[i++];
                switch (e) {
                case 'n':
                    w.text.push_back('\n');
                    break;
                case 't':
                    w.text.push_back('\t');
                    break;
                case '0':
                    // The string keeps its own length, so a zero byte is stored like any other.
                    w.text.push_back('\0');
                    break;
                case '"':
                    w.text.push_back('"');
                    break;
                case '\\':
                    w.text.push_back('\\');
                    break;
                case 'x': {
                    // A missing digit becomes -1, the same as a wrong one, so the line's end needs
                    // no error of its own.
                    int hi = i < line.size() ? hexDigitValue(line[i]) : -1;
                    int lo = i + 1 < line.size() ? hexDigitValue(line[i + 1]) : -1;
                    if (hi < 0 || lo < 0) fail("bad \\x escape");
                    // Exactly two digits make one byte: \x41 is 4 * 16 + 1 = 65, the letter A. A
                    // third digit is ordinary text.
                    w.text.push_back(char(hi * 16 + lo));
                    i += 2;
                    break;
                }
                default:
                    fail(std::string("bad escape \\") + e);
                }
            }
            words.push_back(std::move(w));
        } else {
            // Escapes have no meaning in a bare word, so a backslash stays as it is.
            Word w;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                   line[i] != '#') {
                // Refused so that a"b" is not quietly read as one word or two.
                if (line[i] == '"') fail("quote inside a word");
                w.text.push_back(line[i++]);
            }
            words.push_back(std::move(w));
        }
    }
    return words;
}

// Returns 0 when the script runs out or the world halts, and 2 at the first script error, with the
// rest left unread. Only ScriptError is caught; other exceptions pass to the caller.
int runScript(std::istream& script, std::ostream& out, std::ostream& err, std::optional<double> runLimit) {
    Runner runner(out, runLimit);
    std::string text;
    long number = 0;
    // The halt is tested before getline, so no further line is taken from the stream once the
    // simulated program has ended.
    while (!runner.ended() && std::getline(script, text)) {
        // Counts blank and comment lines too, so the number matches what an editor shows.
        ++number;
        try {
            runner.line(text);
        } catch (const ScriptError& e) {
            // Flushed first so that, where both streams go to one place, the output leading up to
            // the error comes before it.
            out.flush();
            err << "varnel-sim: line " << number << ": " << e.reason << "\n";
            return 2;
        }
    }
    out.flush();
    return 0;
}

} // namespace varnel::sim
